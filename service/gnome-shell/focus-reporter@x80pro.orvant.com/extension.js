// Tells the ORVANT X80 PRO program which window has the focus: Focus(pid, class, instance, title), all
// strings, on the session bus, whenever the focus moves and whenever the program appears on the bus.
// The program owns the bus name; while it does not run, nothing is sent.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

const BUS_NAME = 'com.orvant.x80pro.FocusWatcher';
const OBJECT_PATH = '/com/orvant/x80pro/FocusWatcher';
const INTERFACE = 'com.orvant.x80pro.FocusWatcher1';

function text(value) {
    return value === undefined || value === null ? '' : String(value);
}

// The message's four strings for a window (or for no window).
export function focusArguments(window) {
    if (!window)
        return ['0', '', '', ''];
    // A sandboxed or GTK application's id names it better than its class where the class is generic.
    const instance = window.get_sandboxed_app_id?.() || window.get_gtk_application_id?.() ||
        window.get_wm_class_instance();
    return [text(window.get_pid()), text(window.get_wm_class()), text(instance), text(window.get_title())];
}

export default class FocusReporter extends Extension {
    enable() {
        this._present = false;
        this._focusId = global.display.connect('notify::focus-window', () => this._report());
        this._watchId = Gio.bus_watch_name(Gio.BusType.SESSION, BUS_NAME, Gio.BusNameWatcherFlags.NONE,
            () => {
                this._present = true;
                this._report();
            },
            () => {
                this._present = false;
            });
    }

    disable() {
        global.display.disconnect(this._focusId);
        Gio.bus_unwatch_name(this._watchId);
        this._focusId = 0;
        this._watchId = 0;
        this._present = false;
    }

    _report() {
        if (!this._present)
            return;
        Gio.DBus.session.call(BUS_NAME, OBJECT_PATH, INTERFACE, 'Focus',
            new GLib.Variant('(ssss)', focusArguments(global.display.focus_window)), null,
            Gio.DBusCallFlags.NO_AUTO_START, -1, null, null);
    }
}
