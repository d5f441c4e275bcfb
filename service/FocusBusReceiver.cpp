/*
 * Exports the receiver's Focus slot at the report path and claims the report bus name on the
 * session bus. Each call becomes a FocusedProgram for the back end's report function.
 */
#include "service/FocusBusReceiver.h"

#include "service/DesktopFocusReport.h"

#include <QtDBus/QDBusConnectionInterface>

CFocusBusReceiver::CFocusBusReceiver(IFocusBackend::Report report) : report_(std::move(report)) {}

CFocusBusReceiver::~CFocusBusReceiver()
{
    // Only a receiver whose Register succeeded unregisters, so a failed one leaves another
    // program's name alone.
    if (!registered_)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(QString::fromUtf8(focusreport::kPath));
    bus.unregisterService(QString::fromUtf8(focusreport::kBusName));
}

bool CFocusBusReceiver::Register(std::string& problem)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        problem = "no session bus";
        return false;
    }
    if (!bus.registerObject(QString::fromUtf8(focusreport::kPath), this, QDBusConnection::ExportAllSlots)) {
        problem = "the focus object could not be registered on the session bus";
        return false;
    }
    if (!bus.registerService(QString::fromUtf8(focusreport::kBusName))) {
        // Undoing the object registration keeps a failed Register from leaving half of it behind.
        bus.unregisterObject(QString::fromUtf8(focusreport::kPath));
        problem = "another program holds the bus name " + std::string(focusreport::kBusName);
        return false;
    }
    registered_ = true;
    return true;
}

void CFocusBusReceiver::Focus(const QString& pid, const QString& windowClass, const QString& instance,
                              const QString& title)
{
    // The report is counted even without a report function, since the back ends' Problem only asks
    // whether any report came.
    ++reports_;
    if (report_)
        report_(focusreport::ProgramOfReport(pid.toStdString(), windowClass.toStdString(),
                                             instance.toStdString(), title.toStdString()));
}
