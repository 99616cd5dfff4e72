#pragma once

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;

// An alert drawn inside the app's window: a dimmed cover over the host view with a rounded panel
// holding a title, a message and one to several buttons. Button 0 is the cancel button when there
// is one, then the other buttons in order. The tag tells a delegate's alerts apart. A tap on a
// button tells the delegate (clicked, then dismissed) and removes the alert, which deletes itself.
// The alert in front has the keyboard: Return presses its default button, Escape its cancel button;
// the keyboard goes back to where it was when the alert goes. Texts wrap between words, a folder's
// path after a "/", and inside a word too long for a line (an address), so none runs past the
// panel. Main thread.

namespace platform {

class Button;

class AlertView : public QWidget {
    Q_OBJECT
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void alertViewClickedButtonAtIndex(AlertView*, int) { }
        virtual void alertViewDidDismissWithButtonIndex(AlertView*, int) { }
    };

    // An empty cancel title makes an alert without a cancel button.
    AlertView(const QString& title, const QString& message, Delegate* delegate, const QString& cancelButtonTitle,
        const QStringList& otherButtonTitles = {});
    ~AlertView() override;

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    Delegate* delegate() const { return m_delegate; }
    // The delegate must clear itself when it goes before the alert.
    void setDelegate(Delegate* delegate) { m_delegate = delegate; }
    // Called after the delegate, with the index of the button that dismissed the alert.
    std::function<void(int)> onDismiss;

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    QStringList buttonTitles() const { return m_buttonTitles; }
    int numberOfButtons() const { return int(m_buttonTitles.size()); }
    // -1 when there is no cancel button.
    int cancelButtonIndex() const { return m_hasCancel ? 0 : -1; }
    // What Return presses: the first button after the cancel button, or the only button.
    int defaultButtonIndex() const;
    // What Escape presses: the cancel button, or the only button; -1 when neither.
    int escapeButtonIndex() const;
    Button* buttonAt(int index) const;
    QWidget* panel() const { return m_panel; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* messageLabel() const { return m_messageLabel; }
    // The lines a text label of the alert shows, and the rectangle they take in it.
    static QStringList shownLines(const QLabel* label, QRectF* rect = nullptr);

    // Shows the alert over the host view (the default host when none is given); without any host
    // the alert is a window of its own.
    void show(QWidget* host = nullptr);
    // As if the button at index was tapped.
    void dismissWithClickedButtonIndex(int index);

    // The view alerts cover unless told otherwise: the app's root view.
    static void setDefaultHost(QWidget* host);
    static QWidget* defaultHost();
    // Alerts on screen, oldest first.
    static QList<AlertView*> visibleAlerts();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layOut();
    void takeKeyboard();
    void giveKeyboardBack();

    QString m_title, m_message;
    QStringList m_buttonTitles;
    bool m_hasCancel = false;
    bool m_dismissed = false;
    int m_tag = 0;
    Delegate* m_delegate = nullptr;
    QWidget* m_panel = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_messageLabel = nullptr;
    QList<Button*> m_buttons;
    // Where the keyboard was before this alert took it.
    QPointer<QWidget> m_previousFocus;
};

}
