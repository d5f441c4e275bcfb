/*
 * Maps the mouse-only groups of the profile document, namely DPI stages, pointer settings, report
 * rate and sensor corrections, onto fixed records. The stage and system groups go through field
 * tables that pair a document member with a record offset and a width; the correction list is read
 * field by field. Each getter reads the current document and refreshes a cached copy. Each setter
 * replaces the cache and writes through MemberSlot, so the group exists afterwards.
 */
#include "profiles/MouseProfiledata.h"

#include "profiles/JsonFields.h"

#include <array>
#include <cstddef>

using profiles::json::Field;

namespace {

namespace pj = profiles::json;

// Each entry pairs a document member with the offset of a DpiStageRecord field and a width;
// ReadFields and WriteFields walk the table against a record pointer.
constexpr std::array kStageFields{
    Field{"StageActive", offsetof(DpiStageRecord, StageActive), 1},
    Field{"StageXY", offsetof(DpiStageRecord, StageXY), 1},
    Field{"StageDPIX", offsetof(DpiStageRecord, StageDPIX), 2},
    Field{"StageDPIY", offsetof(DpiStageRecord, StageDPIY), 2},
    Field{"StageColorR", offsetof(DpiStageRecord, StageColorR), 1},
    Field{"StageColorG", offsetof(DpiStageRecord, StageColorG), 1},
    Field{"StageColorB", offsetof(DpiStageRecord, StageColorB), 1},
};

// "SystemStages"; the report rate stage lives in its own group.
constexpr std::array kSystemFields{
    Field{"DoubleClickTime", offsetof(MouseSystemRecord, DoubleClickTime), 2},
    Field{"MouseSpeed", offsetof(MouseSystemRecord, MouseSpeed), 2},
    Field{"PointerPrecision", offsetof(MouseSystemRecord, PointerPrecision), 2},
    Field{"ScorllPage", offsetof(MouseSystemRecord, ScorllPage), 2},
    Field{"WheelScorlllinse", offsetof(MouseSystemRecord, WheelScorlllinse), 2},
};

// The report rate stage is stored under "StageActive", the same member name the DPI group uses,
// but in the "ReportStages" group, and lands in ReportStage.
constexpr std::array kReportFields{
    Field{"StageActive", offsetof(MouseSystemRecord, ReportStage), 2},
};

} // namespace

std::vector<DpiStageRecord> CMouseProfiledata::GetDpiStages()
{
    const Json::Value& group = pj::Member(Entry(), "DPIStages");
    // With no "DPIStages" group, both the cached stages and the cached active stage stay as they
    // were.
    if (!group.isNull()) {
        m_activeStage = pj::ReadS32(group, "StageActive");
        const Json::Value& stages = pj::Member(group, "StageDPIs");
        // A group without a "StageDPIs" array still updates the active stage.
        if (stages.isArray()) {
            for (Json::ArrayIndex j = 0; j < stages.size(); ++j) {
                DpiStageRecord stage{};
                pj::ReadFields(stages[j], kStageFields, &stage);
                if (j < m_stages.size()) {
                    m_stages[j] = stage;
                } else {
                    m_stages.push_back(stage);
                }
            }
        }
    }
    return m_stages;
}

void CMouseProfiledata::SetDpiStages(const std::vector<DpiStageRecord>& stages)
{
    m_stages = stages;
    // Both levels are fetched for writing, so a document without them gets them.
    Json::Value& array = pj::MemberSlot(pj::MemberSlot(Entry(), "DPIStages"), "StageDPIs");
    for (size_t i = 0; i < stages.size(); ++i) {
        Json::Value* element = pj::ElementSlot(array, static_cast<int64_t>(i));
        // Writing stops at the first element ElementSlot cannot give; later stages stay in the
        // cache only. Document elements beyond stages.size() are left as they are.
        if (element == nullptr) {
            break;
        }
        pj::WriteFields(*element, kStageFields, &stages[i]);
    }
}

void CMouseProfiledata::SetActiveStage(int32_t stage)
{
    m_activeStage = stage;
    pj::WriteInt(pj::MemberSlot(Entry(), "DPIStages"), "StageActive", stage);
}

MouseSystemRecord CMouseProfiledata::GetSystemStages()
{
    MouseSystemRecord record{};
    const Json::Value& group = pj::Member(Entry(), "SystemStages");
    // Without "SystemStages" the record stays zeroed, even when "ReportStages" exists. The cache
    // is overwritten in either case.
    if (!group.isNull()) {
        pj::ReadFields(group, kSystemFields, &record);
        pj::ReadFields(pj::Member(Entry(), "ReportStages"), kReportFields, &record);
    }
    m_system = record;
    return record;
}

void CMouseProfiledata::SetSystemStages(const MouseSystemRecord& record)
{
    m_system = record;
    pj::WriteFields(pj::MemberSlot(Entry(), "SystemStages"), kSystemFields, &record);
    // Both groups are written, because the record spans two document groups.
    pj::WriteFields(pj::MemberSlot(Entry(), "ReportStages"), kReportFields, &record);
}

std::vector<CorrectEntry> CMouseProfiledata::GetCorrectList()
{
    std::vector<CorrectEntry> list;
    const Json::Value& array = pj::Member(Entry(), "CorrectInfo");
    if (array.isArray()) {
        // Every element yields an entry, object or not, so positions match the document array that
        // SelectCorrection indexes.
        for (const Json::Value& element : array) {
            CorrectEntry entry;
            entry.CorrectPixThresh = pj::Read8(element, "CorrectPixThresh");
            entry.CorrectMinSq = pj::Read8(element, "CorrectMinSq");
            entry.CorrectSelect = pj::Read8(element, "CorrectSelect");
            entry.CorrectName = pj::ToString(pj::Member(element, "CorrectName"));
            list.push_back(entry);
        }
    }
    m_corrections = list;
    return list;
}

bool CMouseProfiledata::SelectCorrection(int n)
{
    const Json::Value& list = pj::Member(Entry(), "CorrectInfo");
    // Bounds are checked against the document array, not the cache, so a stale cache cannot admit
    // a wrong n.
    if (!list.isArray() || n < 0 || n >= static_cast<int>(list.size())) {
        return false;
    }
    Json::Value& array = pj::MemberSlot(Entry(), "CorrectInfo");
    for (Json::ArrayIndex i = 0; i < array.size(); ++i) {
        // Non-object elements are skipped but still keep their position number.
        if (array[i].isObject()) {
            pj::WriteInt(array[i], "CorrectSelect", static_cast<int>(i) == n ? 1 : 0);
        }
    }
    // Re-reading refreshes the cached list so it shows the new selection.
    GetCorrectList();
    return true;
}
