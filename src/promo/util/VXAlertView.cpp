/*
 * Shows, finds and presses the library's alerts as QMessageBox dialogs. show stores the tag on
 * each box and an index on each button as dynamic properties. A single buttonClicked handler reads
 * that index back to call the dismissal function. visibleAlerts finds boxes by object name, and
 * tagOf and pressButton read the same properties, so code can drive an alert as a user would.
 */
#include "promo/util/VXAlertView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace zolto {

namespace {
const char* const kTagProperty = "vxAlertTag";
const char* const kIndexProperty = "vxAlertIndex";
}

QString VXAlertView::localized(const QString& key)
{
    // Keys are looked up in the "Localizable" translation context as UTF-8; without a translation,
    // Qt returns the key itself.
    return QCoreApplication::translate("Localizable", key.toUtf8().constData());
}

QMessageBox* VXAlertView::show(QWidget* parent, const QString& title, const QString& message,
    const QString& cancelButton, const QStringList& otherButtons, int tag, Dismissed dismissed)
{
    auto* box = new QMessageBox(parent);
    box->setObjectName(kObjectName);
    // Qt deletes the box when it closes.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setIcon(QMessageBox::NoIcon);
    box->setWindowTitle(localized(title));
    box->setText(localized(message));
    box->setProperty(kTagProperty, tag);
    int index = 0;
    auto addButton = [&](const QString& text, QMessageBox::ButtonRole role) {
        QPushButton* button = box->addButton(localized(text), role);
        button->setProperty(kIndexProperty, index++);
    };
    // Only a null cancel text leaves out the cancel button; an empty but non-null text still adds
    // a blank button.
    if (!cancelButton.isNull())
        addButton(cancelButton, QMessageBox::RejectRole);
    else
        index = 1; // the other buttons keep their indices without a cancel button
    for (const QString& other : otherButtons)
        addButton(other, QMessageBox::AcceptRole);
    QObject::connect(box, &QMessageBox::buttonClicked, box, [box, tag, dismissed](QAbstractButton* button) {
        // Closing the alert deletes it; the dismissal call runs after that has been set off.
        box->hide();
        const int pressed = button->property(kIndexProperty).toInt();
        // With an empty dismissal function, the click just closes the alert.
        if (dismissed)
            dismissed(tag, pressed);
    });
    // open() returns at once instead of running a nested event loop.
    box->open();
    return box;
}

QList<QMessageBox*> VXAlertView::visibleAlerts()
{
    QList<QMessageBox*> alerts;
    // All application widgets are scanned on every call; only visible boxes with this object name
    // count.
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->objectName() == kObjectName && box->isVisible())
            alerts.append(box);
    return alerts;
}

int VXAlertView::tagOf(const QMessageBox* alert)
{
    // A null alert, or one without the tag property, reads as 0.
    return alert ? alert->property(kTagProperty).toInt() : 0;
}

bool VXAlertView::pressButton(QMessageBox* alert, int buttonIndex)
{
    if (!alert)
        return false;
    // The click goes through buttonClicked just like a real tap. The result is false when no
    // button carries that index.
    for (QAbstractButton* button : alert->buttons())
        if (button->property(kIndexProperty).toInt() == buttonIndex) {
            button->click();
            return true;
        }
    return false;
}

}
