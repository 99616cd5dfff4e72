#pragma once

#include "gallery/MediaInfo.h"
#include "platform/ui/ListView.h"

#include <QPointer>
#include <QLabel>
#include <QWidget>
#include <memory>

// The community video gallery: a header, a close button, the Top / New / liked tabs and the list of
// the chosen tab, in which the selected row plays its video. Opening it uploads pending vote reports
// and empties the thumbnail cache when it grew over its limit; closing it ends the "VideoGallery"
// event, uploads the reports, saves the liked list and tells the delegate. Main thread.

namespace platform {
class Button;
class ImageView;
}

namespace zolto {

class MediaList;
class MediaInfoTableViewCell;
class VXMediaSegmentedControl;

// The list of one tab: the shown list object itself, one playing row at most.
class MediaListTableView : public platform::ListView, public platform::ListViewDataSource, public platform::ListViewDelegate {
    Q_OBJECT
public:
    MediaListTableView(const QRect& frame, std::shared_ptr<MediaInfoList> list, QWidget* parent = nullptr);

    const std::shared_ptr<MediaInfoList>& tableData() const { return m_tableData; }
    int selectedMediaRow() const { return m_selectedRow; }
    void setSelectedMediaRow(int row) { m_selectedRow = row; }

    int numberOfRows(platform::ListView*) override;
    using platform::ListView::numberOfRows;
    platform::ListViewCell* cellForRow(platform::ListView*, int row) override;
    void didSelectRow(platform::ListView*, int row) override;

    MediaInfoTableViewCell* mediaCell(int row) const;
    // Stops the playing row and deselects it; selectedRow keeps its value.
    void resetRow(int row);
    void cleanSelectedRow();
    // A running report hold on the playing row ends.
    void cancelSelectors();

private:
    std::shared_ptr<MediaInfoList> m_tableData;
    int m_selectedRow = -1;
    bool m_isIpad = false;
};

class MediaPreviewViewController : public QWidget {
    Q_OBJECT
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void closeMediaView() = 0;
    };

    static constexpr std::uint64_t kThumbCacheLimit = 10485760;
    static constexpr const char* kWillTerminateNotification = "UIApplicationWillTerminateNotification";
    // Shown in place of an empty list: the liked list; Top or New without videos; Top or New whose
    // videos could not be reached.
    static constexpr const char* kNoLikedVideosMessage = "No liked videos yet. Tap the thumbs-up under a playing video to keep it here.";
    static constexpr const char* kNoVideosMessage = "No videos here yet.";
    static constexpr const char* kVideosUnreachableMessage = "The videos could not be loaded. Please try again later.";

    explicit MediaPreviewViewController(Delegate* delegate, QWidget* parent = nullptr);
    ~MediaPreviewViewController() override;

    // Every appearance shows the Top tab again.
    void viewWillAppear();
    void close();
    void saveMediaData();
    void selectionChanged();
    void updateTableWithIndex(int index);
    void removeCellById(const QString& videoId);

    // The "views" parameter for a number of viewed videos.
    static QString viewsBucket(int videosShown);

    int selectedTab() const { return m_selectedTab; }
    int videosShown() const { return m_videosShown; }
    VXMediaSegmentedControl* segmentedControl() const { return m_segmentedControl; }
    MediaListTableView* tableView() const { return m_mediaTableViewController; }
    platform::Button* closeButton() const { return m_btnClose; }
    QLabel* emptyListLabel() const { return m_emptyLabel; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadUI();
    void applicationWillTerminate();
    int tableTop() const { return m_isIpad ? 145 : 72; }
    // A tab with nothing to show says why.
    void showEmptyListMessage();

    Delegate* m_delegate;
    MediaList* m_mediaList = nullptr;
    VXMediaSegmentedControl* m_segmentedControl = nullptr;
    QPointer<MediaListTableView> m_mediaTableViewController;
    platform::Button* m_btnClose = nullptr;
    platform::ImageView* m_header = nullptr;
    QLabel* m_emptyLabel = nullptr;
    int m_selectedTab = 0;
    bool m_isIpad = false;
    int m_videosShown = 0;
    bool m_closed = false;
};

}
