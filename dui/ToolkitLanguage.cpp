#include "dui/ToolkitLanguage.h"

#include "platform/DebugOutput.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

#include <memory>

namespace dui {

namespace {

// The translation installed now; owned here, taken off the application before it goes.
std::unique_ptr<QTranslator>& Installed()
{
    static std::unique_ptr<QTranslator> installed;
    return installed;
}

} // namespace

bool UseToolkitLanguage(std::string_view locale)
{
    std::unique_ptr<QTranslator>& installed = Installed();
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    if (locale.empty() || locale == "en")
        return false;
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // "qtbase_pt_BR", then "qtbase_pt": QTranslator tries the shorter names itself.
    if (!translator->load("qtbase_" + QString::fromUtf8(locale.data(), static_cast<qsizetype>(locale.size())),
                          folder)) {
        platform::DebugPrintf("no toolkit translation for %.*s in %s: its dialogs stay in English\n",
                              static_cast<int>(locale.size()), locale.data(), folder.toUtf8().constData());
        return false;
    }
    if (!QCoreApplication::installTranslator(translator.get()))
        return false;
    installed = std::move(translator);
    return true;
}

} // namespace dui
