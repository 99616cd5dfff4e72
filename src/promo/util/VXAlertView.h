#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QMessageBox;
class QWidget;

// The promotion library's alerts: a title, a message, a cancel button (index 0) and other buttons
// (index 1, 2, ...), an integer tag, and one dismissal call with the tag and the pressed button's
// index. Texts are looked up as localisation keys (a missing key shows as it stands) and always shown
// as plain text, since some of them come from the server. The alert is a non-blocking dialog that
// deletes itself when dismissed. Main thread.

namespace zolto {

class VXAlertView {
public:
    using Dismissed = std::function<void(int tag, int buttonIndex)>;

    static inline const QString kObjectName = QStringLiteral("VXAlertView");

    // parent may be null (a top-level dialog). dismissed may be empty (an alert without delegate).
    static QMessageBox* show(QWidget* parent, const QString& title, const QString& message,
        const QString& cancelButton, const QStringList& otherButtons, int tag, Dismissed dismissed);

    static QString localized(const QString& key);

    // The alerts on screen, oldest first (tests press their buttons).
    static QList<QMessageBox*> visibleAlerts();
    static int tagOf(const QMessageBox* alert);
    // Presses the button of that index, as the user would.
    static bool pressButton(QMessageBox* alert, int buttonIndex);
};

}
