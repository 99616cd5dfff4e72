#pragma once

#include "platform/core/RunLoop.h"
#include "platform/services/MailComposer.h"
#include "promo/screens/VXAppsGridItemView.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

// One page of the apps grid: the page's title over a table of rows of tiles that does not scroll.
// The items are the page's visible ones, taken once when the page is built. A tile's tap closes the
// grid through the page's delegate (the grid screen); a tile's tell-a-friend badge opens the mail
// composer with the app's icon, title and store link (server texts escaped, so they stay text), and
// the mail's result is told with an alert. Main thread.

namespace zolto {

class VXAppsGridGroup;
class VXAppsGridItem;
class VXAppsGridRowCell;
class VXShadowLabel;

class VXAppsGridTableViewController : public QWidget, public VXAppsGridItemView::Delegate, public platform::RunLoopOwner {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void closeGridView() {}
        // Where the mail composer and alerts show; the page itself when null.
        virtual QWidget* mailPresenterView() { return nullptr; }
    };
    using Items = std::vector<std::shared_ptr<VXAppsGridItem>>;

    static inline const QString kErrorTitle = QStringLiteral("Error");
    static inline const QString kInfoTitle = QStringLiteral("Info");
    static inline const QString kOkButton = QStringLiteral("OK");
    static inline const QString kCannotSendMail = QStringLiteral("Cannot send email, you do not have configured mail client");
    static inline const QString kMailSaved = QStringLiteral("Mail was saved to drafts folder.");
    // The mail client took the mail; the person sends it from there.
    static inline const QString kMailSent = platform::MailComposer::kHandedOverText;
    static inline const QString kMailNotSent = QStringLiteral("Mail was not sent. Error:");
    static inline const QString kSubjectPrefix = QStringLiteral("Check out ");
    static constexpr double kMailDismissDelay = 0.5;

    VXAppsGridTableViewController(int page, const std::shared_ptr<VXAppsGridGroup>& entry, QWidget* parent = nullptr);
    ~VXAppsGridTableViewController() override;

    void setDelegate(Delegate* delegate) { m_delegate = delegate; }
    Delegate* delegate() const { return m_delegate; }

    // ---- Tiles' requests ----
    void closeGridView() override;
    bool sendTellAFriendEmail(const std::shared_ptr<VXAppsGridItem>& item) override;
    void mailComposeControllerDidFinish(platform::MailComposer::Result result, const QString& error);
    // The mail's HTML body: the icon with the promotion HTML when the grid has one, else with the
    // app's long title and its store link.
    static QString tellAFriendBody(const VXAppsGridItem& item, const std::optional<QString>& promoHTML);

    // ---- Table ----
    int numberOfRows() const;
    static int heightForRow();
    // The row's cell, or null.
    VXAppsGridRowCell* cellForRow(int row) const;

    bool shouldAutorotateToInterfaceOrientation(int orientation) const;
    void viewWillAppear();

    int page() const { return m_page; }
    const Items& gridItems() const { return m_gridItems; }
    VXShadowLabel* lblTitle() const { return m_lblTitle; }
    QWidget* tableView() const { return m_tableView; }
    int rowItems() const { return m_rowItems; }
    bool isHorizontalUI() const { return m_isHorizontalUI; }
    bool didAppear() const { return m_didAppear; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void layOut();
    void reloadData();
    void showAlert(const QString& title, const QString& message);
    static void dismissComposerLater();

    int m_page;
    Items m_gridItems;
    VXShadowLabel* m_lblTitle = nullptr;
    QWidget* m_tableView = nullptr;
    std::vector<VXAppsGridRowCell*> m_rows; // children of the table
    Delegate* m_delegate = nullptr;
    bool m_isIpad = false;
    bool m_isHorizontalUI = false;
    int m_rowItems = 3;
    bool m_didAppear = false;
};

}
