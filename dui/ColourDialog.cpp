#include "dui/ColourDialog.h"

#include <QColorDialog>

#include <atomic>

namespace dui {

namespace {

std::atomic<IColourDialogProvider*> g_provider{nullptr};

} // namespace

bool ShowColourDialog(HWND owner, uint32_t initial, uint32_t& chosen)
{
    if (IColourDialogProvider* provider = g_provider.load())
        return provider->RunColourDialog(owner, initial, chosen);
    // Qt's own dialog, as the file dialogs use: the same on every desktop.
    QColorDialog dialog(QColor::fromRgb(initial & 0xFFFFFF));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    chosen = dialog.selectedColor().rgb() & 0xFFFFFF;
    return true;
}

void SetColourDialogProvider(IColourDialogProvider* provider)
{
    g_provider = provider;
}

} // namespace dui
