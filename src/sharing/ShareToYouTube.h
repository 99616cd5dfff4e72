#pragma once

#include <QWidget>

// An empty view kept with the panels; nothing in the app creates it. Main thread.

namespace zolto {

class ShareToYouTube : public QWidget {
public:
    explicit ShareToYouTube(const QRect& frame, QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setGeometry(frame);
    }
};

}
