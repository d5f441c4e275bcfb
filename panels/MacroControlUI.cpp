/*
 * Drives the macro editor: the name list is rebuilt from a macro library read from folder_, and
 * the action list holds one row per event. Each row's user data carries the event as styled JSON,
 * and RowEvent and SaveMacro read that data back. Hook handlers pass captured keys and buttons
 * through PlaceCaptured, using the timing and hold state that StartRecording resets. SaveMacro
 * writes the rows through a freshly loaded library and pushes the previous snapshot (saved_) onto
 * history_. UndoEdit pops history_ and writes it back. Choosing another macro clears both saved_
 * and history_, so undo covers one macro at a time.
 */
#include "panels/MacroControlUI.h"

#include "dui/Edit.h"
#include "dui/Label.h"
#include "dui/List.h"
#include "dui/ListContainerElement.h"
#include "dui/ListElement.h"
#include "dui/Option.h"
#include "panels/KeyFunctionTables.h"
#include "platform/Event.h"
#include "platform/StopRequest.h"

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <charconv>

namespace {

constexpr std::string_view kActionLayout = "macro_action_layout";
constexpr std::string_view kMoveLayout = "mouse_move_layout";
constexpr std::string_view kExportButton = "macro_btn_export";
constexpr std::string_view kDeleteButton = "macro_btn_name_sub";
constexpr std::string_view kRenameButton = "macro_btn_name_edit";
constexpr std::string_view kNameTab = "macro_name_tab";
constexpr std::string_view kActionTools = "macro_tab_macroaction_edit";
constexpr std::string_view kDelayTools = "macro_tab_macrodelay_edit";
constexpr std::string_view kStartButton = "macro_btn_starredio";
constexpr std::string_view kConstantOption = "macro_check_time";
constexpr std::string_view kConstantEdit = "macro_fixed_time_edit";
constexpr std::string_view kNameEdit = "macro_edit_macroname";
constexpr std::string_view kUndoButton = "macro_btn_cancel";
constexpr uint32_t kMaxDelayValue = 65535;
constexpr uint32_t kCappedDelay = 65534; // delays above it are stored as 65535

// Row look.
constexpr dui::DWORD kKeyColour = 0xFFE6E8EE;
constexpr dui::DWORD kMouseColour = 0xFF7FB2FF;
constexpr dui::DWORD kDownColour = 0xFF5ED39A;
constexpr dui::DWORD kUpColour = 0xFFFFB04A;
constexpr dui::DWORD kTextColour = 0xFFC9CED8;
constexpr dui::DWORD kDelayBkColour = 0xFF444444;
constexpr int kNameWidth = 120;
constexpr int kDirectionWidth = 60;
constexpr int kDelayWidth = 48;
constexpr int kDelayDigits = 6;

// Values 0..65534 pass through unchanged, and anything larger, such as 70000, becomes 65535. This
// lets a 32-bit tick difference fit the 16-bit delay.
uint16_t CapDelay(uint32_t delay)
{
    return static_cast<uint16_t>(delay > kCappedDelay ? kMaxDelayValue : delay);
}

// A decimal number from a text; 0 when it holds none.
uint32_t Decimal(std::string_view text)
{
    uint64_t value = 0;
    // Parsing stops at the first non-digit, so "12ab" gives 12. Empty text, a leading sign or a
    // leading space leave value at 0.
    std::from_chars(text.data(), text.data() + text.size(), value);
    // Clamps to 32 bits, so "5000000000" gives 4294967295.
    return static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX));
}

// Produces the multi-line JSON that rows keep as user data; ParseEvent reads it back.
std::string StyledText(const MacroEvent& event)
{
    Json::StyledWriter writer;
    return writer.write(WriteMacroEvent(event));
}

std::optional<MacroEvent> ParseEvent(const std::string& text)
{
    Json::Value value;
    Json::Reader reader;
    // Empty text, text that does not parse, and JSON that is not an object all yield no event. The
    // false argument makes the reader skip comments.
    if (text.empty() || !reader.parse(text, value, false) || !value.isObject())
        return std::nullopt;
    return ReadMacroEvent(value);
}

// The name the event's first label shows.
std::string EventName(const MacroEvent& event)
{
    switch (event.type) {
    case MacroEvent::kKey:
    case MacroEvent::kModifier: {
        // Keys are looked up by usage and modifiers by modifier code, and both searches index the
        // same KeyboardKeys table.
        const int row = event.type == MacroEvent::kKey ? keytables::FindUsageRow(event.button)
                                                       : keytables::FindModifierRow(event.button);
        if (row < 0)
            return "Key " + std::to_string(event.button);
        const KeyboardKeyRow& key = keytables::KeyboardKeys()[static_cast<size_t>(row)];
        return keytables::DisplayName(key.name, key.english);
    }
    case MacroEvent::kMouseButton:
        if (const MouseButtonRow* button = keytables::FindMacroMouseButton(event.button))
            return keytables::DisplayName(button->name, button->english);
        return "Button " + std::to_string(event.button);
    case MacroEvent::kMoveHorizontal:
        // For movements, down picks the direction: a horizontal move with down set is left, and a
        // vertical one is up.
        return event.down ? "Pointer left" : "Pointer right";
    case MacroEvent::kMoveVertical:
        return event.down ? "Pointer up" : "Pointer down";
    default:
        return "Pointer move";
    }
}

// Any type other than key, modifier or mouse button counts as a movement. For a movement, button
// holds the distance rather than a code.
bool IsMovement(const MacroEvent& event)
{
    return event.type != MacroEvent::kKey && event.type != MacroEvent::kModifier &&
           event.type != MacroEvent::kMouseButton;
}

// The direction of a key or button event: language keys, so the rows follow a language switch.
constexpr std::string_view kDownText = "macro_event_down";
constexpr std::string_view kUpText = "macro_event_up";

// A label of a row; `resourceText`: the text is a language key.
dui::CLabelUI* NewLabel(std::string_view text, dui::DWORD colour, int width, bool resourceText = false)
{
    // The caller adds the label to a row; resourceText decides whether the text is shown as given
    // or looked up as a language key.
    auto* label = new dui::CLabelUI;
    label->SetResourceText(resourceText);
    label->SetText(text);
    label->SetTextColor(colour);
    label->SetFixedWidth(width);
    return label;
}

} // namespace

CMacroControlUI::CMacroControlUI()
{
    SetName(kItemName);
}

std::string CMacroControlUI::GetClass() const
{
    return std::string(kClassName);
}

void* CMacroControlUI::GetInterface(std::string_view name)
{
    // Answers for "MacroControl" itself and leaves every other interface name to the layout base.
    if (name == kClassName)
        return this;
    return CHorizontalLayoutUI::GetInterface(name);
}

void CMacroControlUI::DoEvent(dui::TEventUI& event)
{
    // The scroll timer fires once, because it is killed on its first tick. PlaceCaptured and
    // DeleteEvent start it to bring the current selection into view after a short delay.
    if (event.Type == dui::UIEVENT_TIMER && event.wParam == kScrollTimer) {
        KillTimer(kScrollTimer);
        if (dui::CListUI* list = ActionList())
            list->EnsureVisible(list->GetCurSel());
        return;
    }
    CHorizontalLayoutUI::DoEvent(event);
}

dui::CControlUI* CMacroControlUI::Find(std::string_view name) const
{
    // FindSubControl is non-const, hence the cast.
    return const_cast<CMacroControlUI*>(this)->FindSubControl(name);
}

dui::CListUI* CMacroControlUI::NameList() const
{
    dui::CControlUI* c = Find(kNameListName);
    // A control with this name that is not a list yields null, so it is treated as missing.
    return c ? static_cast<dui::CListUI*>(c->GetInterface("List")) : nullptr;
}

dui::CListUI* CMacroControlUI::ActionList() const
{
    dui::CControlUI* c = Find(kActionListName);
    return c ? static_cast<dui::CListUI*>(c->GetInterface("List")) : nullptr;
}

// Each call builds a new library from folder_ and loads it, so reads always follow what the folder
// holds at that moment. Changes made on the copy must go through its own methods.
CMacroLibrary CMacroControlUI::Library() const
{
    CMacroLibrary library;
    library.SetFolder(folder_);
    library.Load();
    return library;
}

// The library --------------------------------------------------------------------------------------------

void CMacroControlUI::SetMacroFolder(const std::string& folder)
{
    folder_ = folder;
}

void CMacroControlUI::LoadMacroList()
{
    dui::CListUI* list = NameList();
    // Without a folder, the list keeps whatever it showed before.
    if (!list || folder_.empty())
        return;
    // The selection is read before the rebuild so its position can be restored afterwards.
    const int selected = list->GetCurSel();
    list->RemoveAll();
    const CMacroLibrary library = Library();
    for (const CMacroLibrary::Entry& entry : library.Entries()) {
        if (platform::StopRequested())
            break; // the program ends: the rest of a long list is not worth the wait
        auto* row = new dui::CListLabelElementUI;
        row->SetResourceText(false);
        row->SetText(entry.name);
        // The entry id goes into user data. ShowMacroEvents and SaveMacro treat empty user data as
        // a macro with nothing stored.
        row->SetUserData(entry.id);
        row->SetFixedHeight(kRowHeight);
        list->Add(row);
    }
    // Clamps the old selection into the new list. For example, -1 becomes 0, and 5 with three
    // entries becomes 2. An empty list gives min(0, -1) = -1.
    SelectMacro(std::min(std::max(selected, 0), list->GetCount() - 1));
}

std::vector<std::string> CMacroControlUI::MacroNames() const
{
    std::vector<std::string> names;
    if (const dui::CListUI* list = NameList())
        for (int i = 0; i < list->GetCount(); ++i)
            names.push_back(list->GetItemAt(i)->GetText());
    return names;
}

int CMacroControlUI::GetSelectedMacroIndex() const
{
    const dui::CListUI* list = NameList();
    // Gives -1 for an empty list even if the list still reports a current selection.
    return list && list->GetCount() > 0 ? list->GetCurSel() : -1;
}

void CMacroControlUI::SelectMacro(int index)
{
    dui::CListUI* list = NameList();
    if (!list)
        return;
    list->SelectItem(index, false, false);
    // Reloads the event rows from the library, so unsaved row edits are discarded.
    ShowMacroEvents();
}

void CMacroControlUI::ShowMacroEvents()
{
    dui::CListUI* actions = ActionList();
    if (!actions)
        return;
    // The saved snapshot and the undo history belong to one macro and are cleared on every switch.
    saved_.clear();
    history_.clear();
    const int selected = GetSelectedMacroIndex();
    const dui::CControlUI* row = selected >= 0 ? NameList()->GetItemAt(selected) : nullptr;
    SetToolsEnabled(row != nullptr);
    if (row && !row->GetUserData().empty())
        saved_ = Library().ReadEvents(selected);
    ShowEvents(saved_);
}

void CMacroControlUI::ShowEvents(const std::vector<MacroEvent>& events)
{
    if (dui::CListUI* actions = ActionList())
        actions->RemoveAll();
    // Only the first kMaxRows events get rows.
    for (size_t i = 0; i < events.size() && static_cast<int>(i) < kMaxRows; ++i)
        AddRow(static_cast<int>(i), events[i]);
    // Called after the rows are rebuilt, so the undo button matches history_, which
    // ShowMacroEvents has just cleared.
    SetUndoEnabled();
}

void CMacroControlUI::SetUndoEnabled()
{
    if (dui::CControlUI* undo = Find(kUndoButton))
        undo->SetEnabled(!history_.empty());
}

// Rows ---------------------------------------------------------------------------------------------------

dui::CControlUI* CMacroControlUI::MakeRow(const MacroEvent& event) const
{
    auto* row = new dui::CListContainerElementUI;
    row->SetName(kRowName);
    row->SetFixedHeight(kRowHeight);
    row->SetChildPadding(4);
    // The JSON in user data is the authoritative copy of the event. The labels are only built from
    // it, so changing the event means rebuilding the row (see RefreshRow).
    row->SetUserData(StyledText(event));
    const bool mouse = event.type == MacroEvent::kMouseButton;
    row->Add(NewLabel(EventName(event), mouse ? kMouseColour : kKeyColour, kNameWidth));
    if (IsMovement(event))
        row->Add(NewLabel(std::to_string(event.button), kTextColour, kDirectionWidth));
    else
        row->Add(NewLabel(event.down ? kDownText : kUpText, event.down ? kDownColour : kUpColour,
                          kDirectionWidth, true));
    auto* delay = new dui::CEditUI;
    delay->SetName(kDelayEditName);
    delay->SetResourceText(false);
    delay->SetNumberOnly(true);
    // Six digits allow typing up to 999999; SaveMacro clamps that to 65535.
    delay->SetMaxChar(kDelayDigits);
    delay->SetFixedWidth(kDelayWidth);
    delay->SetBkColor(kDelayBkColour);
    delay->SetTextColor(kTextColour);
    delay->SetText(std::to_string(CapDelay(event.delayMs)));
    row->Add(delay);
    return row;
}

void CMacroControlUI::AddRow(int at, const MacroEvent& event)
{
    if (dui::CListUI* list = ActionList())
        list->AddAt(MakeRow(event), at);
}

std::optional<MacroEvent> CMacroControlUI::RowEvent(int row) const
{
    const dui::CListUI* list = ActionList();
    const dui::CControlUI* item = list ? list->GetItemAt(row) : nullptr;
    // A missing row, or one whose user data does not parse, yields no event.
    return item ? ParseEvent(item->GetUserData()) : std::nullopt;
}

// Keeps the JSON and the delay edit in step, so a later save reads the same delay.
void CMacroControlUI::SetRowDelay(int row, uint16_t delay)
{
    std::optional<MacroEvent> event = RowEvent(row);
    if (!event)
        return;
    event->delayMs = delay;
    // The list is not null here, because RowEvent found the row.
    dui::CControlUI* item = ActionList()->GetItemAt(row);
    item->SetUserData(StyledText(*event));
    if (dui::CControlUI* edit = item->FindSubControl(kDelayEditName))
        edit->SetText(std::to_string(delay));
}

void CMacroControlUI::RefreshRow(int row, const MacroEvent& event)
{
    dui::CListUI* list = ActionList();
    if (!list || !list->GetItemAt(row))
        return;
    const bool chosen = list->GetCurSel() == row;
    // Labels are built only once, so the row is rebuilt in place. Its selection is restored only
    // if it was the chosen row.
    list->RemoveAt(row);
    AddRow(row, event);
    if (chosen)
        list->SelectItem(row, false, false);
}

void CMacroControlUI::MoveRow(int from, int to)
{
    dui::CListUI* list = ActionList();
    const std::optional<MacroEvent> event = RowEvent(from);
    if (!list || !event)
        return;
    // The target index applies after the removal. Moving row 2 to 3 in five rows removes row 2,
    // the old row 3 shifts up to 2, and the moved row lands after it.
    list->RemoveAt(from);
    AddRow(to, *event);
    list->SelectItem(to, false, false);
}

std::vector<MacroEvent> CMacroControlUI::RowEvents() const
{
    std::vector<MacroEvent> events;
    for (int i = 0; i < RowCount(); ++i)
        if (const std::optional<MacroEvent> event = RowEvent(i))
            events.push_back(*event);
    return events;
}

int CMacroControlUI::RowCount() const
{
    const dui::CListUI* list = ActionList();
    return list ? list->GetCount() : 0;
}

int CMacroControlUI::ChosenRow() const
{
    const dui::CListUI* list = ActionList();
    return list ? list->GetCurSel() : -1;
}

void CMacroControlUI::ChooseRow(int row)
{
    if (dui::CListUI* list = ActionList())
        list->SelectItem(row, false, false);
}

// Recording ----------------------------------------------------------------------------------------------

int CMacroControlUI::ChosenDelayMode() const
{
    const dui::CControlUI* option = Find(kConstantOption);
    // A missing option counts as not selected, which means recorded time.
    return option && option->IsSelected() ? kConstantTime : kRecordedTime;
}

void CMacroControlUI::StartRecording(int delayMode)
{
    delayMode_ = delayMode;
    // The first captured event measures its delay from this moment.
    lastEventTime_ = platform::GetTickCount();
    heldKey_.reset();
    lastMouseMessage_ = 0;
    if (delayMode == kConstantTime) {
        if (dui::CControlUI* edit = Find(kConstantEdit)) {
            const std::string text = edit->GetText();
            // Clamps the typed value, so "70000" becomes 65535 and "abc" becomes 0.
            const uint32_t value = std::min(Decimal(text), kMaxDelayValue);
            // The edit is rewritten only when its text differs from the value, such as "050"
            // becoming "50", and the caret is moved to the end.
            if (std::to_string(value) != text) {
                edit->SetText(std::to_string(value));
                if (auto* e = static_cast<dui::CEditUI*>(edit->GetInterface("Edit")))
                    e->SetCaret(static_cast<int>(std::to_string(value).size()));
            }
            // If the edit is missing, constantTime_ keeps its earlier value (50 at first).
            constantTime_ = static_cast<uint16_t>(value);
        }
    }
    SetRecordingControls(true);
}

void CMacroControlUI::StopRecording()
{
    SetRecordingControls(false);
}

void CMacroControlUI::SetRecordingControls(bool recording)
{
    recording_ = recording;
    // The name tab, the edit tools and the event list are locked while recording, and the start
    // and stop buttons swap visibility.
    for (std::string_view name : {kNameTab, kActionTools, kDelayTools, kActionListName})
        if (dui::CControlUI* c = Find(name))
            c->SetEnabled(!recording);
    if (dui::CControlUI* start = Find(kStartButton))
        start->SetVisible(!recording);
    if (dui::CControlUI* stop = Find(kStopButtonName)) {
        stop->SetVisible(recording);
        stop->SetEnabled(true);
    }
}

void CMacroControlUI::OnKeyEvent(int captureMode, uint32_t message, const KeyHookRecord& record)
{
    const bool down = IsPressMessage(message);
    // Folds the extended flag into bit 8, so scan code 0x1D with the extended bit set becomes
    // 0x11D.
    const uint32_t key = record.scanCode | (record.flags & 1) << 8;
    // A second press of the same key with no release in between is keyboard repeat and is dropped.
    if (down && heldKey_ == key)
        return; // the keyboard repeating a held key
    if (down)
        heldKey_ = key;
    else if (heldKey_ == key)
        heldKey_.reset();
    const int row = keytables::FindCaptureRow(static_cast<uint8_t>(record.scanCode), (record.flags & 1) != 0);
    // Hold tracking above runs before this check, so keys without a table row still update
    // heldKey_. Scan codes above 0xFF are rejected, even when their low byte matches a row.
    if (row < 0 || record.scanCode > 0xFF)
        return;
    const KeyboardKeyRow& entry = keytables::KeyboardKeys()[static_cast<size_t>(row)];
    MacroEvent event;
    event.down = down;
    // A keyboard-key row with data1 zero and data2 set records data2 as a key. Any row with data1
    // set records data1 as a modifier. All other rows record nothing.
    if (entry.type == keyfn::kKeyboardKey && entry.data1 == 0 && entry.data2 != 0) {
        event.type = MacroEvent::kKey;
        event.button = entry.data2;
    } else if (entry.data1 != 0) {
        event.type = MacroEvent::kModifier;
        event.button = entry.data1;
    } else {
        return;
    }
    PlaceCaptured(captureMode, event, record.time);
}

void CMacroControlUI::OnMouseEvent(int captureMode, uint32_t message, const MouseHookRecord& record,
                                   dui::POINT clientOrigin)
{
    uint8_t button = 0;
    switch (message) {
    case kMsgLeftDown:
    case kMsgLeftUp:
        button = 0x01;
        break;
    case kMsgRightDown:
    case kMsgRightUp:
        button = 0x02;
        break;
    case kMsgMiddleDown:
    case kMsgMiddleUp:
        button = 0x04;
        break;
    case kMsgExtraDown:
    case kMsgExtraUp: {
        // The high word of mouseData picks the extra button. Back maps to 0x08, forward to 0x10,
        // and any other value is dropped.
        const uint32_t which = record.mouseData >> 16;
        button = which == kExtraBack ? 0x08 : which == kExtraForward ? 0x10 : 0;
        break;
    }
    default:
        break;
    }
    // Unmapped messages are dropped, and so is an exact repeat of the last accepted message, such
    // as two left-downs in a row.
    if (button == 0 || message == lastMouseMessage_)
        return;
    if (button == 0x01) {
        // Clicking stop is not part of the macro.
        const dui::CControlUI* stop = Find(kStopButtonName);
        // Hook coordinates are screen positions; subtracting the client origin puts them in the
        // stop button's frame.
        const dui::POINT at{record.x - clientOrigin.x, record.y - clientOrigin.y};
        // This returns before lastMouseMessage_ is updated, so a stop-button click does not count
        // as the last message.
        if (stop && stop->IsVisible() && ::dui::PtInRect(stop->GetPos(), at))
            return;
    }
    lastMouseMessage_ = message;
    MacroEvent event;
    event.type = MacroEvent::kMouseButton;
    event.button = button;
    event.down = IsPressMessage(message);
    PlaceCaptured(captureMode, event, record.time);
}

void CMacroControlUI::PlaceCaptured(int captureMode, const MacroEvent& captured, uint32_t tick)
{
    dui::CListUI* list = ActionList();
    if (!list)
        return;
    const int chosen = list->GetCurSel();
    // Replace needs a chosen row. It swaps only the type and button, keeping the row's direction
    // and delay, and leaves the timing baseline as it is.
    if (captureMode == kReplace) {
        std::optional<MacroEvent> event = RowEvent(chosen);
        if (!event)
            return;
        event->type = captured.type;
        event->button = captured.button;
        RefreshRow(chosen, *event);
        return;
    }
    // d becomes the delay of the row before the new event. Constant mode uses constantTime_,
    // recorded mode uses the tick gap, and kNoDelay leaves 0.
    uint32_t d = 0;
    if (delayMode_ == kConstantTime) {
        d = constantTime_;
    } else if (delayMode_ == kRecordedTime) {
        // Unsigned subtraction also handles a wrapped tick counter. For example, a previous tick
        // of 1000 and a current tick of 1250 give 250.
        d = tick - lastEventTime_;
        lastEventTime_ = tick;
    }
    // A full list drops the event, but the baseline has already moved to this tick.
    if (list->GetCount() >= kMaxRows)
        return;
    int at = list->GetCount();
    if (captureMode == kInsertBefore || captureMode == kInsertAfter) {
        if (chosen < 0)
            return;
        // Insert modes need a chosen row: before inserts at that row, after inserts one past it.
        // Any mode other than these and append is ignored.
        at = captureMode == kInsertBefore ? chosen : chosen + 1;
    } else if (captureMode != kAppend) {
        return;
    }
    MacroEvent event = captured;
    // The new event's own delay stays 0 except in constant mode on a non-empty list. In recorded
    // mode it is set only when the next event arrives and fills in d.
    event.delayMs = list->GetCount() == 0 || delayMode_ != kConstantTime ? 0 : constantTime_;
    AddRow(at, event);
    if (at > 0)
        SetRowDelay(at - 1, CapDelay(d));
    // The chosen event stays chosen when the new one goes before it; otherwise the new one is chosen.
    list->SelectItem(captureMode == kInsertBefore ? at + 1 : at, false, false);
    SetTimer(kScrollTimer, kScrollDelayMs);
    recordedBefore_ = true;
}

// Editing by hand ------------------------------------------------------------------------------------------

uint16_t CMacroControlUI::EditDistance(std::string_view name) const
{
    const dui::CControlUI* edit = Find(name);
    // Distances are clamped to 255, so "300" gives 255; a missing edit gives 0.
    return static_cast<uint16_t>(std::min<uint32_t>(edit ? Decimal(edit->GetText()) : 0, 0xFF));
}

void CMacroControlUI::InsertAfterChosen(const MacroEvent& event)
{
    dui::CListUI* list = ActionList();
    if (!list || list->GetCount() >= kMaxRows)
        return;
    const int chosen = list->GetCurSel();
    // An empty list inserts at 0. With rows but no selection it inserts at 1; with row 2 chosen it
    // inserts at 3.
    const int at = list->GetCount() == 0 ? 0 : (chosen < 0 ? 1 : chosen + 1);
    AddRow(at, event);
    list->SelectItem(at, false, false);
}

void CMacroControlUI::InsertMouseButton(uint8_t button, bool down)
{
    MacroEvent event;
    event.type = MacroEvent::kMouseButton;
    event.button = button;
    event.down = down;
    // The delay comes from constantTime_, which is 50 until a constant-time recording reads the
    // edit.
    event.delayMs = constantTime_;
    InsertAfterChosen(event);
}

void CMacroControlUI::InsertMovement(Movement movement)
{
    struct Way
    {
        std::string_view edit;
        uint8_t type;
        bool down;
    };
    // The table order matches the Movement enum (Left, Right, Up, Down), which is cast to an
    // index. The down flag encodes left and up.
    static constexpr Way kWays[] = {{"mouse_x_left_edit", MacroEvent::kMoveHorizontal, true},
                                    {"mouse_x_right_edit", MacroEvent::kMoveHorizontal, false},
                                    {"mouse_y_up_edit", MacroEvent::kMoveVertical, true},
                                    {"mouse_y_down_edit", MacroEvent::kMoveVertical, false}};
    const Way& way = kWays[static_cast<int>(movement)];
    MacroEvent event;
    event.type = way.type;
    event.down = way.down;
    event.button = static_cast<uint8_t>(EditDistance(way.edit));
    event.delayMs = constantTime_;
    InsertAfterChosen(event);
}

void CMacroControlUI::MoveEventUp()
{
    const int s = ChosenRow();
    if (s > 0)
        MoveRow(s, s - 1);
}

void CMacroControlUI::MoveEventDown()
{
    const int s = ChosenRow();
    // Nothing happens when no row is chosen or the last row is chosen.
    if (s >= 0 && s < RowCount() - 1)
        MoveRow(s, s + 1);
}

void CMacroControlUI::MoveEventToTop()
{
    const int s = ChosenRow();
    if (s > 0)
        MoveRow(s, 0);
}

void CMacroControlUI::MoveEventToBottom()
{
    const int s = ChosenRow();
    // The index counts after removal. With five rows, moving row 1 removes it, leaving four, and
    // inserts at 4, the end.
    if (s >= 0 && s < RowCount() - 1)
        MoveRow(s, RowCount() - 1);
}

int CMacroControlUI::PartnerRow(int row) const
{
    const std::optional<MacroEvent> event = RowEvent(row);
    if (!event || IsMovement(*event))
        return -1;
    // A press searches forward and a release searches backward. The first row with the same type
    // and button decides the result: opposite direction gives that row, same direction gives -1.
    const int step = event->down ? 1 : -1;
    for (int i = row + step; i >= 0 && i < RowCount(); i += step) {
        const std::optional<MacroEvent> other = RowEvent(i);
        if (other && other->type == event->type && other->button == event->button)
            return other->down != event->down ? i : -1;
    }
    return -1;
}

void CMacroControlUI::DeleteEvent()
{
    dui::CListUI* list = ActionList();
    const int s = ChosenRow();
    if (!list || s < 0)
        return;
    if (!list->IsItemInView(s)) {
        list->EnsureVisible(s);
        return;
    }
    const int partner = PartnerRow(s);
    // The higher index goes first, so the lower one still points at the right row. With no
    // partner, max(s, -1) is s.
    list->RemoveAt(std::max(s, partner));
    if (partner >= 0)
        list->RemoveAt(std::min(s, partner));
    // Selects the lower removed position, clamped to the last row. For example, deleting rows 2
    // and 4 out of six leaves four rows with row 2 selected. An empty list gives -1.
    const int next = std::min(partner >= 0 ? std::min(s, partner) : s, list->GetCount() - 1);
    list->SelectItem(next, false, false);
    if (next >= 0)
        SetTimer(kScrollTimer, kScrollDelayMs);
}

void CMacroControlUI::DeleteAllEvents()
{
    if (dui::CListUI* list = ActionList()) {
        list->RemoveAll();
        list->SelectItem(-1, false, false);
    }
}

void CMacroControlUI::UndoEdit()
{
    const int s = GetSelectedMacroIndex();
    // With no history, or no macro chosen, the rows are reloaded from the file instead.
    if (history_.empty() || s < 0) {
        ShowMacroEvents();
        return;
    }
    std::vector<MacroEvent> previous = std::move(history_.back());
    history_.pop_back();
    // If the save fails, the state goes back on the stack, so nothing changes and undo can be
    // tried again.
    if (!Library().Save(s, previous)) {
        history_.push_back(std::move(previous));
        return;
    }
    // The state being replaced is not kept, so there is no redo.
    saved_ = std::move(previous);
    ShowEvents(saved_);
}

// Library operations -----------------------------------------------------------------------------------

void CMacroControlUI::SetToolsEnabled(bool enabled)
{
    for (std::string_view name : {kActionLayout, kMoveLayout, kExportButton, kDeleteButton, kRenameButton})
        if (dui::CControlUI* c = Find(name))
            c->SetEnabled(enabled);
}

std::string CMacroControlUI::AddMacro()
{
    if (folder_.empty())
        return {};
    CMacroLibrary library = Library();
    // A negative number means the library could not add a macro.
    const int number = library.Add();
    if (number < 0)
        return {};
    // The list is reloaded from the folder so the new macro appears before it is selected.
    LoadMacroList();
    SelectMacro(number);
    return library.Entries()[static_cast<size_t>(number)].name;
}

int CMacroControlUI::DeleteMacro()
{
    const int s = GetSelectedMacroIndex();
    if (s < 0)
        return -1;
    CMacroLibrary library = Library();
    if (!library.Delete(s))
        return -1;
    // The row is removed directly rather than by reloading, then the first macro is selected and
    // its events shown.
    NameList()->RemoveAt(s);
    SelectMacro(0);
    return s;
}

CMacroControlUI::RenameOutcome CMacroControlUI::RenameMacro()
{
    // With no macro chosen, the default outcome (Duplicate, position -1) is returned.
    RenameOutcome outcome;
    const int s = GetSelectedMacroIndex();
    if (s < 0)
        return outcome;
    dui::CControlUI* edit = Find(kNameEdit);
    const std::string name = edit ? edit->GetText() : std::string();
    CMacroLibrary library = Library();
    outcome.result = library.Rename(s, name);
    if (outcome.result == CMacroLibrary::RenameResult::Blank ||
        outcome.result == CMacroLibrary::RenameResult::NotSaved)
        return outcome; // the list shows the stored names still
    outcome.position = s;
    // Any result other than Blank or NotSaved reports the position, but only Renamed changes the
    // list text and clears the name edit.
    if (outcome.result == CMacroLibrary::RenameResult::Renamed) {
        outcome.name = name;
        NameList()->GetItemAt(s)->SetText(name);
        edit->SetText("");
    }
    return outcome;
}

void CMacroControlUI::SaveMacro()
{
    const int s = GetSelectedMacroIndex();
    dui::CListUI* list = ActionList();
    // Saving needs a chosen macro with a stored id and an event list.
    if (s < 0 || !list || NameList()->GetItemAt(s)->GetUserData().empty())
        return;
    std::vector<MacroEvent> events;
    for (int i = 0; i < list->GetCount(); ++i) {
        dui::CControlUI* row = list->GetItemAt(i);
        dui::CControlUI* edit = row->FindSubControl(kDelayEditName);
        std::string text = edit ? edit->GetText() : std::string();
        // An empty delay edit is shown as "0", and its delay counts as 0.
        if (text.empty() && edit)
            edit->SetText("0");
        std::optional<MacroEvent> event = ParseEvent(row->GetUserData());
        if (!event)
            break;
        // Typed delays are clamped, so "70000" becomes 65535. The normalised text is written back,
        // so "007" shows as 7.
        event->delayMs = static_cast<uint16_t>(std::min(Decimal(text), kMaxDelayValue));
        if (edit)
            edit->SetText(std::to_string(event->delayMs));
        row->SetUserData(StyledText(*event));
        events.push_back(*event);
    }
    // An unchanged list, or a failed save, leaves history_ and saved_ as they were.
    if (events == saved_ || !Library().Save(s, events))
        return;
    history_.push_back(std::move(saved_));
    // Keeps at most kUndoDepth (100) states by dropping the oldest.
    if (history_.size() > kUndoDepth)
        history_.erase(history_.begin());
    saved_ = std::move(events);
    SetUndoEnabled();
}

std::string CMacroControlUI::ImportMacro(const std::string& path)
{
    if (path.empty() || folder_.empty())
        return {};
    CMacroLibrary library = Library();
    // A negative number means the file was not imported.
    const int number = library.Import(path);
    if (number < 0)
        return {};
    LoadMacroList();
    SelectMacro(number);
    return library.Entries()[static_cast<size_t>(number)].name;
}

bool CMacroControlUI::ExportMacro(const std::string& path)
{
    const int s = GetSelectedMacroIndex();
    // Exports only when a macro is chosen and a path is given; otherwise it returns false without
    // touching the library.
    return s >= 0 && !path.empty() && Library().Export(s, path);
}
