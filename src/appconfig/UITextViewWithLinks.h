#pragma once

#include <QTextEdit>

// A text view that lets a finished touch through to the view behind it and keeps the others: a tap
// on the text acts as a tap on what lies under it. Nothing in the app creates one. Main thread.

namespace zolto {

class UITextViewWithLinks : public QTextEdit {
    Q_OBJECT
public:
    explicit UITextViewWithLinks(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}
