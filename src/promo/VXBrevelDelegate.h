#pragma once

#include <QString>
#include <optional>

class QWidget;

// What a host app that lets the library run itself hears from the facade. An empty default body is
// a host that does not answer; the questions whose answer changes what happens say so by answering
// nothing. Main thread.

namespace zolto {

class VXBrevelDelegate {
public:
    virtual ~VXBrevelDelegate() = default;
    // Whether the grid shows as soon as the library started (nothing: no).
    virtual std::optional<bool> VorbexShouldShowGridAfterInitialized() { return std::nullopt; }
    virtual void VorbexAppsGridDidLoadAndUpToDate() {}
    // The view the grid opens over; null: not now.
    virtual QWidget* VorbexGridReadyToDisplay() { return nullptr; }
    // Non-null when news may show now (over that view).
    virtual QWidget* VorbexNewsReadyToDisplay() { return nullptr; }
    virtual void VorbexNewsDidDisappear() {}
    virtual void VorbexAppsGridButtonDidLoad() {}
    virtual void VorbexGridDidDisappear() {}
    // The analytics application key, or nothing.
    virtual std::optional<QString> VorbexGetFlurryAppKey() { return std::nullopt; }
};

}
