#pragma once
// CMacroControlUI: the macro editor of the keyboard and mouse pages ("MacroControlItem"; its children
// come from "XML\CustomControlXML\MacroControl.xml"). It shows the device's macro library in
// "macro_name_list" and the chosen macro's events in "macro_action_list", one row per event carrying
// the event as styled JSON text (what is saved), its labels and its delay edit. It records events from
// the key and mouse messages the capture hook hands it, inserts mouse actions by hand, reorders and
// deletes events, and adds, deletes, renames, saves, imports and exports macros through CMacroLibrary.
//
// UI thread only. Controls are looked up by name when used; a missing one makes the step that needs it
// do nothing.

#include "dui/HorizontalLayout.h"
#include "panels/HookRecords.h"
#include "profiles/MacroLibrary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dui {
class CListUI;
class CControlUI;
} // namespace dui

class CMacroControlUI : public dui::CHorizontalLayoutUI
{
public:
    static constexpr std::string_view kClassName = "MacroControl";
    static constexpr std::string_view kItemName = "MacroControlItem";
    static constexpr std::string_view kNameListName = "macro_name_list";
    static constexpr std::string_view kActionListName = "macro_action_list";
    static constexpr std::string_view kRowName = "macro_action";
    static constexpr std::string_view kDelayEditName = "macro_delay";
    static constexpr std::string_view kStopButtonName = "macro_btn_stopredio";
    static constexpr int kRowHeight = 30;
    static constexpr int kMaxRows = 4000;
    static constexpr int kInitialConstantTime = 50;
    static constexpr uint32_t kMaxDelay = 65535;
    // Scrolls the list to the newest row this long after it was added.
    static constexpr dui::UINT kScrollTimer = 4101;
    static constexpr dui::UINT kScrollDelayMs = 50;

    // Delay modes of a recording.
    enum DelayMode
    {
        kRecordedTime = 1,
        kConstantTime = 2,
        kNoDelay = 3
    };
    // Capture modes: where a captured event goes.
    enum CaptureMode
    {
        kAppend = 4,
        kInsertBefore = 8,
        kInsertAfter = 16,
        kReplace = 32
    };
    // Movements inserted by hand.
    enum class Movement
    {
        Left,
        Right,
        Up,
        Down
    };

    CMacroControlUI();

    std::string GetClass() const override;
    void* GetInterface(std::string_view name) override;
    void DoEvent(dui::TEventUI& event) override;

    // The library.
    void SetMacroFolder(const std::string& folder);
    const std::string& MacroFolder() const { return folder_; }
    void LoadMacroList();
    std::vector<std::string> MacroNames() const;
    // The chosen macro's position; -1 when none (also when the list is empty).
    int GetSelectedMacroIndex() const;
    void SelectMacro(int index);
    // The chosen macro's events in the event list, as its file holds them.
    void ShowMacroEvents();

    // Recording.
    void StartRecording(int delayMode);
    void StopRecording();
    bool IsRecording() const { return recording_; }
    // The delay mode "Record" uses: constant time when "macro_check_time" is selected.
    int ChosenDelayMode() const;
    // A key message (key down 256 / 260, anything else up) with its record.
    void OnKeyEvent(int captureMode, uint32_t message, const KeyHookRecord& record);
    // A mouse button message with its record; clientOrigin is the window's client area on the screen.
    void OnMouseEvent(int captureMode, uint32_t message, const MouseHookRecord& record,
                      dui::POINT clientOrigin);

    // Editing by hand.
    // A mouse button event (press or release) after the chosen row.
    void InsertMouseButton(uint8_t button, bool down);
    void InsertMovement(Movement movement);
    void MoveEventUp();
    void MoveEventDown();
    void MoveEventToTop();
    void MoveEventToBottom();
    // Deletes the chosen event with its partner (the release of a press, the press of a release), so
    // no key or button is left held. A chosen row scrolled out of sight is brought into view instead:
    // nothing goes that the user cannot see.
    void DeleteEvent();
    void DeleteAllEvents();
    // Each save that changes the events keeps the events before it; Undo puts the last kept state back
    // (in the rows and the file). With none kept it shows the saved macro again.
    void UndoEdit();
    bool CanUndo() const { return !history_.empty(); }
    static constexpr size_t kUndoDepth = 100;

    // Library operations on the chosen macro.
    // The new macro's name; empty when the library is full.
    std::string AddMacro();
    // The deleted position; -1 when none was chosen.
    int DeleteMacro();
    struct RenameOutcome
    {
        CMacroLibrary::RenameResult result = CMacroLibrary::RenameResult::Duplicate;
        int position = -1;
        std::string name;
    };
    RenameOutcome RenameMacro();
    void SaveMacro();
    // The new macro's name; empty when the file is not a macro or the library is full.
    std::string ImportMacro(const std::string& path);
    bool ExportMacro(const std::string& path);

    // The events as the rows hold them now (unsaved edits included), in order.
    std::vector<MacroEvent> RowEvents() const;
    int RowCount() const;
    int ChosenRow() const;
    void ChooseRow(int row);

private:
    dui::CControlUI* Find(std::string_view name) const;
    dui::CListUI* NameList() const;
    dui::CListUI* ActionList() const;
    CMacroLibrary Library() const;
    // Rows.
    dui::CControlUI* MakeRow(const MacroEvent& event) const;
    void AddRow(int at, const MacroEvent& event);
    std::optional<MacroEvent> RowEvent(int row) const;
    void SetRowDelay(int row, uint16_t delay);
    void RefreshRow(int row, const MacroEvent& event);
    void MoveRow(int from, int to);
    // A captured event into the list by capture mode, with the delay d for the row before it.
    void PlaceCaptured(int captureMode, const MacroEvent& event, uint32_t tick);
    void SetToolsEnabled(bool enabled);
    void SetRecordingControls(bool recording);
    uint16_t EditDistance(std::string_view name) const;
    void InsertAfterChosen(const MacroEvent& event);
    // The row of the event that balances the given one; -1 when none or a movement.
    int PartnerRow(int row) const;
    void ShowEvents(const std::vector<MacroEvent>& events);
    void SetUndoEnabled();

    std::string folder_;
    int delayMode_ = kRecordedTime;
    bool recordedBefore_ = false;
    bool recording_ = false;
    uint16_t constantTime_ = kInitialConstantTime;
    uint32_t lastEventTime_ = 0;
    // The key pressed last and not yet released (scan code | extended << 8); none when empty.
    std::optional<uint32_t> heldKey_;
    uint32_t lastMouseMessage_ = 0;
    // The chosen macro's events as last saved, and the states before each saved change, oldest first.
    std::vector<MacroEvent> saved_;
    std::vector<std::vector<MacroEvent>> history_;
};
