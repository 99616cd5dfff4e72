#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// Asks the desktop to open a URL (browser, mail client, another app), and answers whether a URL
// could be opened. There is no per-app URL scheme registry on this platform: an app counts as
// installed only when its scheme is this app's own ("CFBundleURLSchemes") or one the
// "InstalledAppSchemes" setting lists (a list or a comma-separated text; none by default).
// Only web addresses, mail addresses and the bare link ("scheme://") of such an app ever reach the
// desktop, whatever a caller hands over. Main thread.

namespace platform {

class UrlOpener {
public:
    using Handler = std::function<bool(const QUrl&)>;

    // False, opening nothing, for any other address (see above).
    static bool openUrl(const QUrl& url);
    // True for a web address with a host and for an installed app's scheme.
    static bool canOpenUrl(const QUrl& url);
    // Whether the text, exactly as written, is the scheme of an installed app: a scheme in lower
    // case (a letter, then letters, digits, "+", "-" or "."), never a web scheme, listed in the
    // settings above. The one rule for which app links exist; text from a server is checked with it
    // before anything is built from it.
    static bool isInstalledAppScheme(const QString& scheme);

    // Tests: replace the desktop opener (it still only gets what passes the rules above); nullptr
    // restores it.
    static void setHandler(Handler handler);
};

}
