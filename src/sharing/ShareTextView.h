#pragma once

#include <QTextEdit>

// A multi-line text view of the sharing forms: system 16 in light grey on a clear background, so
// the form's picture shows through. Main thread.

namespace zolto {

class ShareTextView : public QTextEdit {
public:
    explicit ShareTextView(const QRect& frame, QWidget* parent = nullptr);
};

}
