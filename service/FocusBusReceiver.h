#pragma once
// CFocusBusReceiver: this program's end of the desktop reporters' messages (DesktopFocusReport.h): it
// owns the bus name on the session bus and takes their Focus calls on the UI thread's event loop.

#include "service/FocusBackend.h"

#include <QObject>
#include <QString>
#include <QtDBus/QDBusConnection>

class CFocusBusReceiver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.orvant.x80pro.FocusWatcher1")
public:
    explicit CFocusBusReceiver(IFocusBackend::Report report);
    ~CFocusBusReceiver() override;

    // Registers the object and the name; false (with the reason) when there is no session bus or
    // another program holds the name.
    bool Register(std::string& problem);
    // How many reports came in.
    int Reports() const { return reports_; }

public slots:
    void Focus(const QString& pid, const QString& windowClass, const QString& instance, const QString& title);

private:
    IFocusBackend::Report report_;
    bool registered_ = false;
    int reports_ = 0;
};
