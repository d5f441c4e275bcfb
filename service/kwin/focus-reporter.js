// Loaded into KWin by the ORVANT X80 PRO program (over D-Bus) while it runs: tells the program which
// window has the focus, as Focus(pid, class, instance, title), all strings, on every activation and
// once at the start. KWin 6 names the active window activeWindow and its signal windowActivated;
// KWin 5 says activeClient and clientActivated.
var service = "com.orvant.x80pro.FocusWatcher";
var path = "/com/orvant/x80pro/FocusWatcher";
var iface = "com.orvant.x80pro.FocusWatcher1";

function text(value) {
    return value === undefined || value === null ? "" : String(value);
}

function report(window) {
    if (!window) {
        callDBus(service, path, iface, "Focus", "0", "", "", "");
        return;
    }
    callDBus(service, path, iface, "Focus", text(window.pid || 0), text(window.resourceClass),
             text(window.resourceName), text(window.caption));
}

if (workspace.windowActivated !== undefined) {
    workspace.windowActivated.connect(report);
    report(workspace.activeWindow);
} else {
    workspace.clientActivated.connect(report);
    report(workspace.activeClient);
}
