#pragma once

#include <QUrl>
#include <functional>

// Asks the desktop to open a URL (browser, mail client), and answers whether a URL could be opened
// by an installed app. There is no per-app URL scheme registry on this platform: "can open" is true
// for http and https, for this app's own schemes ("CFBundleURLSchemes") and for the schemes listed
// in the "InstalledAppSchemes" setting (a list or a comma-separated text; none by default).
// Callers decide which URLs may reach the opener. Main thread.

namespace platform {

class UrlOpener {
public:
    using Handler = std::function<bool(const QUrl&)>;

    static bool openUrl(const QUrl& url);
    static bool canOpenUrl(const QUrl& url);

    // Tests: replace the desktop opener; nullptr restores it.
    static void setHandler(Handler handler);
};

}
