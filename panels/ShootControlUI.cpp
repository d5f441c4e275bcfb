/*
 * Edits per-gun recoil tables stored as JSON files in a data folder. The gun and bullet option
 * groups pick the table entry shown; the direction checks and the x, y and delay edits display
 * that bullet. An edit losing focus writes the bullet back. SetUpRecoil must run first: it stores
 * the folders, restores unreadable gun files from the defaults and shows gun 0, bullet 0. Every
 * gun file access here holds fileLock_, and HandleRecoilNotify routes window notifications,
 * returning whether it handled them.
 */
#include "panels/ShootControlUI.h"

#include "devices/IndexedControlName.h"
#include "dui/Option.h"
#include "dui/ResourceManager.h"
#include "dui/TabLayout.h"
#include "profiles/StorageHelpers.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr std::string_view kGunOption = "shoot_gun_op_";
constexpr std::string_view kBulletOption = "bullet_op_";
constexpr std::string_view kImportButton = "shootdate_import_btn";
constexpr std::string_view kExportButton = "shootdate_export_btn";
constexpr std::string_view kSaveButton = "shootdate_save_btn";
constexpr std::string_view kResetButton = "shootdate_reset_btn";
constexpr std::string_view kGunPictures = "shoot_image_display_switch";
constexpr std::string_view kEditLayout = "bullet_edit_layout";
constexpr std::string_view kBulletIndex = "bullet_select_index";
constexpr std::string_view kPrevious = "bullet_selected_prev";
constexpr std::string_view kNext = "bullet_selected_next";
constexpr std::string_view kXCheck = "bullet_x_check";
constexpr std::string_view kYCheck = "bullet_y_check";
constexpr std::string_view kXEdit = "bullet_x_eidt";
constexpr std::string_view kYEdit = "bullet_y_eidt";
constexpr std::string_view kDelayEdit = "bullet_delay_eidt";
constexpr std::string_view kStatusLabel = "shootdate_status_label";

// The controls the panel needs; the first gun and bullet options stand for their groups.
constexpr std::string_view kRequired[] = {
    "shoot_gun_op_0", kImportButton, kExportButton, kSaveButton, kResetButton,  kGunPictures,
    kEditLayout,      kBulletIndex,  kPrevious,     kNext,       "bullet_op_0", kXCheck,
    kYCheck,          kXEdit,        kYEdit,        kDelayEdit,
};

// Language keys with the English the panel shows while no language file has them.
struct PanelText
{
    std::string_view key;
    std::string_view english;
};
constexpr PanelText kLeftText{"mouse_move_to_left_text", "Left"};
constexpr PanelText kRightText{"mouse_move_to_right_text", "Right"};
constexpr PanelText kUpText{"mouse_move_to_up_text", "Up"};
constexpr PanelText kDownText{"mouse_move_to_down_text", "Down"};
constexpr PanelText kSentText{"shoot_sent_text", "The recoil tables are on the mouse."};
constexpr PanelText kNotSentText{"shoot_not_sent_text", "The mouse did not take the recoil tables."};

std::string Text(const PanelText& text)
{
    // When the language lookup returns the key itself, the key is treated as missing and the
    // built-in English is shown.
    const std::string shown = dui::CResourceManager::GetInstance()->GetText(text.key, "text");
    return shown == text.key ? std::string(text.english) : shown;
}

dui::COptionUI* AsOption(dui::CControlUI* control)
{
    return control ? static_cast<dui::COptionUI*>(control->GetInterface("Option")) : nullptr;
}

// An edit's number: its leading decimal digits (anything else 0).
int EditNumber(const dui::CControlUI* edit)
{
    if (!edit)
        return 0;
    const std::string text = edit->GetText();
    long long value = 0;
    // from_chars reads an optional minus sign and leading digits, so "12px" gives 12. A leading
    // plus, space or letter is an error and gives 0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    // Overflow keeps its sign: a huge negative number gives 0 and a huge positive one gives
    // recoil::kMaxDelay.
    if (error == std::errc::result_out_of_range)
        return text.front() == '-' ? 0 : recoil::kMaxDelay;
    // Every edit, x and y included, is limited to the range 0 through recoil::kMaxDelay, so "-5"
    // is stored as 0.
    return error == std::errc() ? static_cast<int>(std::clamp<long long>(value, 0, recoil::kMaxDelay)) : 0;
}

} // namespace

CShootControlUI::CShootControlUI() = default;

std::string CShootControlUI::GetClass() const
{
    return std::string(kClassName);
}

void* CShootControlUI::GetInterface(std::string_view name)
{
    if (name == kClassName)
        return this;
    return CHorizontalLayoutUI::GetInterface(name);
}

dui::CControlUI* CShootControlUI::Find(std::string_view name) const
{
    return const_cast<CShootControlUI*>(this)->FindSubControl(name);
}

void CShootControlUI::SetUpRecoil(const std::string& dataFolder, const std::string& defaultFolder)
{
    SetDataFolder(dataFolder);
    SetDefaultFolder(defaultFolder);
    InitRecoilPanel();
    // The gun is selected before the bullet. Both calls redraw the bullet from the gun's file, the
    // second with bullet 0.
    SelectGun(0);
    SelectBullet(0);
}

void CShootControlUI::InitRecoilPanel()
{
    // controlsValid_ is true only when every control in kRequired exists; it does not stop the
    // steps below.
    controlsValid_ = std::all_of(std::begin(kRequired), std::end(kRequired),
                                 [this](std::string_view name) { return Find(name) != nullptr; });
    // Without a data folder, no gun file is checked or restored.
    if (dataFolder_.empty())
        return;
    for (int gun = 0; gun < recoil::kGunCount; ++gun) {
        bool missing = false;
        {
            std::lock_guard lock(fileLock_);
            // A gun whose file reads as null is restored from the default folder. The lock is
            // released before ResetGun, which takes fileLock_ again itself.
            missing = readjsonFile(GunFile(gun)).isNull();
        }
        if (missing)
            ResetGun(gun);
    }
}

void CShootControlUI::SelectOnly(std::string_view prefix, int count, int chosen)
{
    for (int i = 0; i < count; ++i)
        if (dui::COptionUI* option = AsOption(Find(std::string(prefix) + std::to_string(i))))
            option->Selected(i == chosen, false);
}

void CShootControlUI::SelectGun(int gun)
{
    // Out-of-range guns are clamped, so -1 selects gun 0 and the picture tab follows the clamped
    // index.
    gun_ = std::clamp(gun, 0, recoil::kGunCount - 1);
    SelectOnly(kGunOption, recoil::kGunCount, gun_);
    if (dui::CControlUI* pictures = Find(kGunPictures))
        if (auto* tab = static_cast<dui::CTabLayoutUI*>(pictures->GetInterface("TabLayout")))
            tab->SelectItem(gun_);
    ShowBullet();
}

void CShootControlUI::SelectBullet(int bullet)
{
    // Clamping keeps Previous on bullet 0 and Next on the last bullet: SelectBullet(-1) reselects
    // bullet 0.
    bullet_ = std::clamp(bullet, 0, recoil::kBulletCount - 1);
    SelectOnly(kBulletOption, recoil::kBulletCount, bullet_);
    if (dui::CControlUI* index = Find(kBulletIndex))
        index->SetText(std::to_string(bullet_ + 1));
    ShowBullet();
}

void CShootControlUI::ShowBullet()
{
    if (bullet_ < 0)
        return;
    Json::Value table;
    {
        std::lock_guard lock(fileLock_);
        // The gun's file is read again on each display instead of using a kept copy.
        table = readjsonFile(GunFile(gun_));
    }
    const recoil::Bullet b = recoil::ReadBullet(table, bullet_);
    // A selected X check means left and a selected Y check means up; the labels are then retitled
    // to match.
    if (dui::COptionUI* x = AsOption(Find(kXCheck)))
        x->Selected(b.left, false);
    if (dui::COptionUI* y = AsOption(Find(kYCheck)))
        y->Selected(b.up, false);
    ShowDirectionLabels();
    const struct
    {
        std::string_view name;
        int value;
    } edits[] = {{kXEdit, b.x}, {kYEdit, b.y}, {kDelayEdit, b.delay}};
    for (const auto& e : edits)
        if (dui::CControlUI* edit = Find(e.name))
            edit->SetText(std::to_string(e.value));
}

void CShootControlUI::ShowDirectionLabels()
{
    if (dui::COptionUI* x = AsOption(Find(kXCheck)))
        x->SetText(Text(x->IsSelected() ? kLeftText : kRightText));
    if (dui::COptionUI* y = AsOption(Find(kYCheck)))
        y->SetText(Text(y->IsSelected() ? kUpText : kDownText));
}

void CShootControlUI::SaveBullet()
{
    // With no bullet or no data folder, nothing is written.
    if (bullet_ < 0 || dataFolder_.empty())
        return;
    recoil::Bullet b;
    const dui::COptionUI* x = AsOption(Find(kXCheck));
    const dui::COptionUI* y = AsOption(Find(kYCheck));
    // A missing check counts as unselected, so the bullet is stored as moving right or down.
    b.left = x && x->IsSelected();
    b.up = y && y->IsSelected();
    b.x = EditNumber(Find(kXEdit));
    b.y = EditNumber(Find(kYEdit));
    b.delay = EditNumber(Find(kDelayEdit));
    {
        // The read, change and write happen under one hold of fileLock_, so no other locked access
        // falls between them.
        std::lock_guard lock(fileLock_);
        Json::Value table = readjsonFile(GunFile(gun_));
        recoil::WriteBullet(table, bullet_, b);
        writejsonFile(GunFile(gun_), table);
    }
    // The edits show what was stored (numbers outside their range were limited).
    ShowBullet();
}

void CShootControlUI::ResetGun(int gun)
{
    if (dataFolder_.empty())
        return;
    {
        std::lock_guard lock(fileLock_);
        // The gun's table is replaced from the default folder while the lock is held.
        recoil::ResetTableFile(defaultFolder_, dataFolder_, gun);
    }
    // Reselecting the current bullet redraws it from the restored file.
    SelectBullet(bullet_);
}

recoil::TableCheck CShootControlUI::ImportGun(const std::string& path)
{
    recoil::TableCheck check = recoil::TableCheck::NotATable;
    {
        std::lock_guard lock(fileLock_);
        // The table at path is imported into the current gun's file. Only an Ok result redraws the
        // bullet; any other result leaves the display as it was.
        check = recoil::ImportTableFile(path, dataFolder_, gun_);
    }
    if (check == recoil::TableCheck::Ok)
        SelectBullet(bullet_);
    return check;
}

bool CShootControlUI::ExportGun(const std::string& path)
{
    std::lock_guard lock(fileLock_);
    // The lock is held for the whole export.
    return recoil::ExportTableFile(dataFolder_, gun_, path);
}

void CShootControlUI::SetStatus(const std::string& text)
{
    if (dui::CControlUI* label = Find(kStatusLabel))
        label->SetText(text);
}

void CShootControlUI::ShowSendResult(bool sent)
{
    // The result goes to the status label, in English when the language file lacks the key.
    SetStatus(Text(sent ? kSentText : kNotSentText));
}

bool CShootControlUI::HandleRecoilNotify(dui::TNotifyUI& msg)
{
    const std::string name = msg.pSender->GetName();
    // Previous and Next move one bullet and are clamped at both ends; Reset restores the current
    // gun. Other clicks, import, export and save included, return false for the caller to handle.
    if (msg.sType == "click") {
        if (SamePrefix(name, kPrevious))
            SelectBullet(bullet_ - 1);
        else if (SamePrefix(name, kNext))
            SelectBullet(bullet_ + 1);
        else if (SamePrefix(name, kResetButton))
            ResetGun(gun_);
        else
            return false;
        return true;
    }
    if (msg.sType == "killfocus") {
        // Only the three edits save here, so the bullet is written whenever the focus leaves any
        // of them.
        if (!SamePrefix(name, kXEdit) && !SamePrefix(name, kYEdit) && !SamePrefix(name, kDelayEdit))
            return false;
        SaveBullet();
        return true;
    }
    if (msg.sType != "selectchanged")
        return false;
    if (SamePrefix(name, kXCheck) || SamePrefix(name, kYCheck)) {
        // Only the label follows; the table changes with the next edit that loses the focus.
        ShowDirectionLabels();
        return true;
    }
    const auto indexed = SplitIndexedName(name);
    // Names that SplitIndexedName does not split are not handled here.
    if (!indexed)
        return false;
    if (SamePrefix(indexed->prefix, kGunOption)) {
        // The option losing its selection also sends a notice. That notice is consumed without
        // effect, and only the newly selected option changes the gun or bullet.
        if (msg.pSender->IsSelected())
            SelectGun(indexed->number);
        return true;
    }
    if (SamePrefix(indexed->prefix, kBulletOption)) {
        if (msg.pSender->IsSelected())
            SelectBullet(indexed->number);
        return true;
    }
    return false;
}
