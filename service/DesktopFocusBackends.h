#pragma once
// The focus back ends of KDE Plasma and GNOME, whose compositors tell no ordinary client which window
// has the focus: a reporter runs inside the compositor and calls this program's bus object
// (CFocusBusReceiver, DesktopFocusReport.h) whenever the focus moves. Both run on the UI thread's event
// loop and report from it; their bus calls never wait (answers come back through the event loop).
//
// CKWinFocusBackend loads its script (service/kwin/focus-reporter.js, built into the program) into KWin
// through KWin's scripting object on the session bus, runs it, and unloads it at Stop.
// CGnomeFocusBackend relies on the Shell extension shipped in the package
// (service/gnome-shell/<kExtensionUuid>/): the user enables it once; the Shell's extension service
// tells whether it is, and the settings window and the profile panel say so while it is not.

#include "service/FocusBackend.h"

#include <memory>
#include <string>

class CFocusBusReceiver;

class CKWinFocusBackend : public IFocusBackend
{
public:
    static constexpr const char* kPluginName = "orvant-x80pro-focus-reporter";

    CKWinFocusBackend();
    ~CKWinFocusBackend() override;
    std::string_view Name() const override { return "KWin"; }
    bool Start(Report report) override;
    void Stop() override;
    std::string Problem() const override;

    // The script's text as the program loads it.
    static std::string ScriptText();

private:
    void LoadScript();
    void RunScript(int id);

    std::unique_ptr<CFocusBusReceiver> receiver_;
    std::string problem_;
    bool loaded_ = false;
};

class CGnomeFocusBackend : public IFocusBackend
{
public:
    static constexpr const char* kExtensionUuid = "focus-reporter@x80pro.orvant.com";
    // The Shell's state numbers for an extension that runs (older and newer Shells).
    static constexpr int kStateEnabled = 1;

    CGnomeFocusBackend();
    ~CGnomeFocusBackend() override;
    std::string_view Name() const override { return "GNOME"; }
    bool Start(Report report) override;
    void Stop() override;
    // While the extension is not known to run: how to turn it on.
    std::string Problem() const override;
    // Asks the Shell again (the settings window does when it opens); the answer comes later.
    void AskExtensionState();
    void Refresh() override { AskExtensionState(); }
    // True once the Shell has answered.
    bool ExtensionStateKnown() const { return stateKnown_; }

private:
    std::unique_ptr<CFocusBusReceiver> receiver_;
    std::string problem_;
    bool enabled_ = false;
    bool stateKnown_ = false;
};
