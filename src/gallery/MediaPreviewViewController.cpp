/*
 * Builds the gallery screen: a header image, a close button, a segmented control for the Top, New
 * and liked tabs, and a MediaListTableView, which is rebuilt on every tab change from the shared
 * MediaList. The table view is its own data source and delegate. It shows the tab's list object
 * directly and tracks one selected row, which plays its embedded video. Cell notifications for
 * flagged, unreachable, thumbed-down and viewed videos remove rows and the matching records, or
 * count views. An empty table gets a label explaining why, and closing ends the timed analytics
 * event, uploads reports, saves the liked list and calls the delegate once.
 */
#include "gallery/MediaPreviewViewController.h"

#include "gallery/GalleryWidgets.h"
#include "gallery/MediaInfoTableViewCell.h"
#include "gallery/MediaList.h"
#include "gallery/MyMediaList.h"
#include "platform/core/Device.h"
#include "platform/core/NotificationCenter.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "promo/util/VXFileLib.h"

#include <QDir>

namespace zolto {

// --- the list -----------------------------------------------------------------------------------

MediaListTableView::MediaListTableView(const QRect& frame, std::shared_ptr<MediaInfoList> list, QWidget* parent)
    : ListView(parent)
    , m_tableData(list ? std::move(list) : std::make_shared<MediaInfoList>())
    , m_isIpad(platform::Device::isTablet())
{
    setGeometry(frame);
    // The viewport fills itself with white, so the area below the last row is white too.
    QPalette white = viewport()->palette();
    white.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(white);
    viewport()->setAutoFillBackground(true);
    // The view serves its own rows and selection; both callbacks read m_tableData, the same list
    // object the shared MediaList holds.
    setDataSource(this);
    setDelegate(this);
    // Rows are 320 high on a tablet and 120 otherwise.
    setRowHeight(m_isIpad ? 320 : 120);
}

int MediaListTableView::numberOfRows(platform::ListView*) { return int(m_tableData->size()); }

platform::ListViewCell* MediaListTableView::cellForRow(platform::ListView*, int row)
{
    if (row < 0 || row >= int(m_tableData->size()))
        return nullptr;
    const auto& media = (*m_tableData)[std::size_t(row)];
    // A reused cell is only refilled with this row's record; the background image and highlight
    // colour are set here only on newly made cells.
    if (auto* reused = static_cast<MediaInfoTableViewCell*>(dequeueReusableCell(MediaInfoTableViewCell::kReuseIdentifier))) {
        reused->populateCellWithMedia(media);
        return reused;
    }
    auto* cell = new MediaInfoTableViewCell(MediaInfoTableViewCell::kReuseIdentifier, media);
    cell->setBackgroundImage(gallery::image("movie-background.png"));
    cell->setSelectedBackgroundColor(QColor::fromRgbF(0.855, 0.917, 0.957, 1.0));
    return cell;
}

MediaInfoTableViewCell* MediaListTableView::mediaCell(int row) const
{
    // Callers check the result for null before using it.
    return static_cast<MediaInfoTableViewCell*>(ListView::cellForRow(row));
}

void MediaListTableView::didSelectRow(platform::ListView*, int row)
{
    MediaInfoTableViewCell* cell = mediaCell(row);
    // Another row was playing: stop it and start this one. Nothing was playing: start this one.
    // The same row again: nothing is restarted, the row is only selected again.
    if (m_selectedRow >= 0 && m_selectedRow != row) {
        resetRow(m_selectedRow);
        if (cell)
            cell->showEmbeded();
    } else if (m_selectedRow < 0) {
        if (cell)
            cell->showEmbeded();
    }
    m_selectedRow = row;
    // The list's own selection follows the playing row (resetRow cleared it for the old one).
    if (cell)
        cell->setSelected(true, false);
}

void MediaListTableView::resetRow(int)
{
    // Always the playing row, whatever row is passed.
    if (MediaInfoTableViewCell* cell = mediaCell(m_selectedRow)) {
        cell->setSelected(false, true);
        cell->hideEmbeded();
    }
}

void MediaListTableView::cleanSelectedRow()
{
    // Does nothing while no row was selected; m_selectedRow keeps its value either way.
    if (m_selectedRow >= 0)
        resetRow(m_selectedRow);
}

void MediaListTableView::cancelSelectors()
{
    if (MediaInfoTableViewCell* cell = mediaCell(m_selectedRow))
        cell->flagTouchCancel();
}

// --- the screen ---------------------------------------------------------------------------------

MediaPreviewViewController::MediaPreviewViewController(Delegate* delegate, QWidget* parent)
    : QWidget(parent)
    , m_delegate(delegate)
    , m_isIpad(platform::Device::isTablet())
{
    // Ended in close(), which adds the bucket of videos viewed.
    platform::AnalyticsClient::shared().logTimedEvent("VideoGallery", {});
    auto& center = platform::NotificationCenter::defaultCenter();
    // Termination saves the liked list even when the screen is never closed.
    center.addObserver(this, kWillTerminateNotification, [this](const platform::Notification&) { applicationWillTerminate(); });
    // Reports left over from earlier go now.
    MyMediaList::sharedMyMediaList().sendData();
    const QString thumbs = MediaInfoTableViewCell::iconStorePath();
    // The limit is 10485760, that is 10 × 1024 × 1024. Past it the whole folder is deleted and
    // made again empty rather than trimmed.
    if (VXFileLib::folderSize(thumbs) > kThumbCacheLimit) {
        QDir(thumbs).removeRecursively();
        QDir().mkpath(thumbs);
    }
    center.addObserver(this, MediaInfoTableViewCell::kMediaFlagged, [this](const platform::Notification& n) {
        const QString id = n.userInfo.value("videoId").toString();
        // The row goes first. The table's data is the shown list itself, so if removeMedia ran
        // first, removeCellById would no longer find the record and the row would stay.
        removeCellById(id);
        MediaList::sharedMediaList().removeMedia(id);
    });
    center.addObserver(this, MediaInfoTableViewCell::kMediaUnaccesible, [this](const platform::Notification& n) {
        // Out of Top and New for this run; a liked video stays liked (and saved) for a later run.
        const QString id = n.userInfo.value("videoId").toString();
        // On the liked tab the row stays, matching the liked record that
        // removeMediaFromServerLists leaves in place.
        if (m_selectedTab != MediaList::kLikedList)
            removeCellById(id);
        MediaList::sharedMediaList().removeMediaFromServerLists(id);
        // Known unreachable only now: a list it emptied says so.
        showEmptyListMessage();
    });
    center.addObserver(this, MediaInfoTableViewCell::kMediaThumbedDown, [this](const platform::Notification& n) {
        // A thumbs-down only removes a row on the liked tab; Top and New keep the video.
        if (m_selectedTab != MediaList::kLikedList)
            return;
        const QString id = n.userInfo.value("videoId").toString();
        removeCellById(id);
        MediaList::sharedMediaList().removeMediaFromMyList(id);
    });
    // Counted for the "views" bucket sent on close.
    center.addObserver(this, MediaInfoTableViewCell::kItemViewed, [this](const platform::Notification&) { ++m_videosShown; });

    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("MediaPreviewViewController { background: white; }");
    resize(platform::Device::screenSize());
}

MediaPreviewViewController::~MediaPreviewViewController()
{
    // Removing the observers keeps their lambdas, which capture this, from running after
    // destruction.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void MediaPreviewViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    viewWillAppear();
}

void MediaPreviewViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The close button stays 5 px from the top-right corner, and the table fills everything below
    // tableTop (145 on a tablet, 72 otherwise).
    if (m_btnClose)
        m_btnClose->move(width() - m_btnClose->width() - 5, 5);
    if (m_mediaTableViewController)
        m_mediaTableViewController->setGeometry(0, tableTop(), width(), height() - tableTop());
    // The empty-list label is laid out again for the new size.
    showEmptyListMessage();
}

void MediaPreviewViewController::viewWillAppear()
{
    m_mediaList = &MediaList::sharedMediaList();
    loadUI();
}

void MediaPreviewViewController::loadUI()
{
    m_selectedTab = 0;
    // Each widget is made once; later appearances only show and raise it again.
    if (!m_header) {
        const QImage header = gallery::image("mediaHeader.png");
        m_header = new platform::ImageView(header, this);
        m_header->setGeometry(QRect(QPoint(0, 0), header.deviceIndependentSize().toSize()));
    }
    if (!m_btnClose) {
        m_btnClose = new platform::Button(this);
        m_btnClose->setImage(gallery::image("mediaClose.png"));
        // The picture is the button; the title is its accessible name.
        m_btnClose->setAccessibleName(gallery::localized("save"));
        const QSize size = m_btnClose->image(platform::Button::State::Normal).deviceIndependentSize().toSize();
        m_btnClose->setGeometry(width() - size.width() - 5, 5, size.width(), size.height());
        connect(m_btnClose, &platform::Button::pressed, this, [this] { close(); });
    }
    if (!m_segmentedControl) {
        m_segmentedControl = new VXMediaSegmentedControl(m_isIpad ? QPoint(12, 12) : QPoint(6, 6), this);
        m_segmentedControl->setSelectedIndex(m_selectedTab);
        connect(m_segmentedControl, &VXMediaSegmentedControl::valueChanged, this, [this] { selectionChanged(); });
    } else {
        // The control shows the tab the list shows.
        const QSignalBlocker block(m_segmentedControl);
        m_segmentedControl->setSelectedIndex(m_selectedTab);
    }
    m_header->show();
    // These widgets are raised above the table, which is lowered when built.
    m_header->raise();
    m_btnClose->show();
    m_btnClose->raise();
    m_segmentedControl->show();
    m_segmentedControl->raise();
    updateTableWithIndex(m_selectedTab);
}

void MediaPreviewViewController::updateTableWithIndex(int index)
{
    // A tab index outside the three lists changes nothing.
    if (index < 0 || index > 2)
        return;
    if (m_mediaTableViewController) {
        MediaListTableView* old = m_mediaTableViewController;
        // The old table's report hold and playing row end before it is scheduled for deletion. The
        // QPointer is overwritten just below.
        old->cancelSelectors();
        old->hide();
        old->cleanSelectedRow();
        old->deleteLater();
    }
    std::shared_ptr<MediaInfoList> list = m_mediaList ? m_mediaList->list(index) : nullptr;
    // The list is null only before the first update. The liked tab then reads the shared liked
    // list, while Top and New get the constructor's empty list.
    if (!list && index == MediaList::kLikedList)
        list = MyMediaList::sharedMyMediaList().myList();
    auto* table = new MediaListTableView(QRect(0, tableTop(), width(), height() - tableTop()), list, this);
    m_mediaTableViewController = table;
    table->show();
    table->lower();
    showEmptyListMessage();
}

void MediaPreviewViewController::showEmptyListMessage()
{
    MediaListTableView* table = m_mediaTableViewController;
    // With rows to show, or no table at all, the label is hidden and nothing else changes.
    if (!table || table->numberOfRows() > 0) {
        if (m_emptyLabel)
            m_emptyLabel->hide();
        return;
    }
    if (!m_emptyLabel) {
        m_emptyLabel = new QLabel(this);
        m_emptyLabel->setTextFormat(Qt::PlainText);
        m_emptyLabel->setWordWrap(true);
        m_emptyLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_emptyLabel->setFont(platform::Fonts::system(m_isIpad ? 30 : 16));
        m_emptyLabel->setStyleSheet("color: #6b7780; background: transparent;");
    }
    // The liked tab always gets its own message. Top or New empties after a video the last update
    // listed turned unreachable: unreachable message. Otherwise: no videos.
    const char* message = kNoVideosMessage;
    if (m_selectedTab == MediaList::kLikedList)
        message = kNoLikedVideosMessage;
    else if (m_mediaList && m_mediaList->lostUnreachableMedia(m_selectedTab))
        message = kVideosUnreachableMessage;
    m_emptyLabel->setText(gallery::localized(message));
    const int margin = m_isIpad ? 60 : 24;
    // On a phone the margin is 24, so the label starts 96 from the top and is 48 narrower than the
    // screen.
    m_emptyLabel->setGeometry(margin, tableTop() + margin, width() - 2 * margin, height() - tableTop() - 2 * margin);
    m_emptyLabel->show();
    m_emptyLabel->raise();
}

void MediaPreviewViewController::selectionChanged()
{
    m_selectedTab = m_segmentedControl->selectedSegmentIndex();
    updateTableWithIndex(m_selectedTab);
}

void MediaPreviewViewController::removeCellById(const QString& videoId)
{
    MediaListTableView* table = m_mediaTableViewController;
    if (videoId.isEmpty() || !table)
        return;
    auto& data = *table->tableData();
    int i = 0;
    // Linear search; only the first record with the id leaves the table.
    while (i < int(data.size()) && data[std::size_t(i)]->videoId != videoId)
        ++i;
    if (i == int(data.size()))
        return;
    // The selection keeps pointing at the same record. With 5 selected and 2 removed it becomes 4;
    // removing the selected row gives -1; a later row leaves it unchanged.
    int selected = table->selectedMediaRow();
    if (selected == i)
        selected = -1;
    else if (i < selected)
        --selected;
    table->setSelectedMediaRow(selected);
    if (MediaInfoTableViewCell* cell = table->mediaCell(i))
        cell->hideEmbeded();
    // The record is erased before deleteRow, so the count the data source reports already excludes
    // the deleted row.
    data.erase(data.begin() + i);
    table->beginUpdates();
    table->deleteRow(i);
    table->endUpdates();
    showEmptyListMessage();
}

QString MediaPreviewViewController::viewsBucket(int videosShown)
{
    // Bucket edges: 3 gives "1-5", 5 gives "5-15", 15 gives "15-50", 50 gives ">50"; zero or
    // negative gives "0".
    if (videosShown <= 0)
        return "0";
    if (videosShown < 5)
        return "1-5";
    if (videosShown < 15)
        return "5-15";
    if (videosShown < 50)
        return "15-50";
    return ">50";
}

void MediaPreviewViewController::close()
{
    // Later calls, such as a second press of the button, do nothing, so the event ends and the
    // delegate is called only once.
    if (m_closed)
        return;
    m_closed = true;
    if (m_mediaTableViewController)
        m_mediaTableViewController->cancelSelectors();
    platform::AnalyticsClient::shared().endTimedEvent("VideoGallery", { { "views", viewsBucket(m_videosShown) } });
    MyMediaList::sharedMyMediaList().sendData();
    saveMediaData();
    if (m_mediaTableViewController)
        m_mediaTableViewController->cleanSelectedRow();
    if (m_delegate)
        m_delegate->closeMediaView();
}

void MediaPreviewViewController::saveMediaData() { MyMediaList::save(MyMediaList::sharedMyMediaList()); }

void MediaPreviewViewController::applicationWillTerminate()
{
    // Observers go first, so no further notification reaches the screen while the app ends; the
    // liked list is then saved.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    saveMediaData();
}

}
