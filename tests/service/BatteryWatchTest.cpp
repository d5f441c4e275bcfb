// Which battery readings call for a desktop notice: a discharge warns once however many readings fall
// below the level, a charge back above re-arms it, a finished charge is told once, and the tray's
// lowest battery follows the attached devices.

#include "service/BatteryWatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using battery::CBatteryWatch;
using battery::Charge;
using battery::Notice;
using battery::Reading;

constexpr Charge kOnBattery = Charge::OnBattery;
constexpr Charge kCharging = Charge::Charging;
constexpr Charge kCharged = Charge::Charged;

// One reading fed to Update and the notice that call must return.
struct Step
{
    Reading reading;
    Notice expected;
};

struct Case
{
    const char* what;
    // The threshold: a reading strictly below it warns, so 15 at a level of 15 does not, and 14
    // does.
    int lowLevel;
    std::vector<Step> steps;
};

TEST(BatteryWatchTest, NoticesFollowTheDischargeAndChargeOfOneDevice)
{
    const Reading wireless20{20, kOnBattery, true};
    // Besides the discharge warning, the cases show re-arming needs a charging reading above the
    // level, not merely one back above it. After a Charged notice, a second one comes only once
    // the device has gone back on battery; swinging between Charging and Charged at 100 does not
    // re-tell.
    const Case cases[] = {
        {"a discharge below the level warns once, not per reading",
         15,
         {{wireless20, Notice::None},
          {{15, kOnBattery, true}, Notice::None},
          {{14, kOnBattery, true}, Notice::Low},
          {{14, kOnBattery, true}, Notice::None},
          {{9, kOnBattery, true}, Notice::None},
          {{1, kOnBattery, true}, Notice::None}}},
        {"the first reading already low warns",
         15,
         {{{5, kOnBattery, true}, Notice::Low}, {{5, kOnBattery, true}, Notice::None}}},
        {"a reading that jitters back above while discharging does not re-arm",
         15,
         {{{14, kOnBattery, true}, Notice::Low},
          {{16, kOnBattery, true}, Notice::None},
          {{14, kOnBattery, true}, Notice::None}}},
        {"charging back above the level re-arms the next discharge",
         15,
         {{{10, kOnBattery, true}, Notice::Low},
          {{40, kCharging, false}, Notice::None},
          {{30, kOnBattery, true}, Notice::None},
          {{12, kOnBattery, true}, Notice::Low}}},
        {"charging that stops at the level does not re-arm",
         15,
         {{{10, kOnBattery, true}, Notice::Low},
          {{15, kCharging, true}, Notice::None},
          {{13, kOnBattery, true}, Notice::None}}},
        {"a device on its cable is not warned",
         15,
         {{{5, kOnBattery, false}, Notice::None}, {{5, kCharging, false}, Notice::None}}},
        {"a charge that ends charged is told once",
         15,
         {{{90, kCharging, false}, Notice::None},
          {{100, kCharged, false}, Notice::Charged},
          {{100, kCharged, false}, Notice::None},
          {{100, kCharging, false}, Notice::None},
          {{100, kCharged, false}, Notice::None},
          {{99, kOnBattery, true}, Notice::None},
          {{99, kCharging, false}, Notice::None},
          {{100, kCharged, false}, Notice::Charged}}},
        {"a device already charged when first seen is not told",
         15,
         {{{100, kCharged, false}, Notice::None}, {{100, kCharged, false}, Notice::None}}},
        {"switched off, nothing is told",
         battery::kOff,
         {{{3, kOnBattery, true}, Notice::None},
          {{50, kCharging, false}, Notice::None},
          {{100, kCharged, false}, Notice::None}}},
        {"a higher level warns earlier",
         30,
         {{{31, kOnBattery, true}, Notice::None}, {{29, kOnBattery, true}, Notice::Low}}},
    };
    for (const Case& c : cases) {
        // A fresh watch per case, so no warned state carries from one case to the next.
        CBatteryWatch watch(c.lowLevel);
        // Every case uses device id 1; the failure message gives the reading's index and level.
        for (size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_EQ(watch.Update(1, "mouse", c.steps[i].reading), c.steps[i].expected)
                << c.what << ", reading " << i << " (" << c.steps[i].reading.level << " %)";
    }
}

TEST(BatteryWatchTest, DevicesAreWarnedEachForItsOwnDischarge)
{
    // Default-constructed, the watch still warns at 10 %.
    CBatteryWatch watch;
    EXPECT_EQ(watch.Update(1, "mouse", {10, kOnBattery, true}), Notice::Low);
    EXPECT_EQ(watch.Update(2, "keyboard", {10, kOnBattery, true}), Notice::Low);
    EXPECT_EQ(watch.Update(1, "mouse", {9, kOnBattery, true}), Notice::None);
    // A receiver pulled and put back mid-discharge is the same discharge.
    watch.Forget(2);
    EXPECT_EQ(watch.Update(2, "keyboard", {9, kOnBattery, true}), Notice::None);
}

TEST(BatteryWatchTest, RaisingTheLevelWarnsADeviceAlreadyBelowIt)
{
    CBatteryWatch watch(15);
    EXPECT_EQ(watch.Update(1, "mouse", {20, kOnBattery, true}), Notice::None);
    // Raising the level takes effect on the next Update; the unchanged reading of 20 now lies
    // below 25 and warns.
    watch.SetLowLevel(25);
    EXPECT_EQ(watch.Update(1, "mouse", {20, kOnBattery, true}), Notice::Low);
}

TEST(BatteryWatchTest, LowestBatteryIsTheLowestAttachedDevice)
{
    CBatteryWatch watch;
    // Empty while no device has reported.
    EXPECT_FALSE(watch.LowestBattery());
    watch.Update(1, "keyboard", {60, kOnBattery, true});
    watch.Update(2, "mouse", {40, kOnBattery, true});
    // A charging device still counts toward the lowest battery.
    watch.Update(3, "mouse pad", {40, kCharging, false});
    ASSERT_TRUE(watch.LowestBattery());
    EXPECT_EQ(watch.LowestBattery()->name, "mouse"); // the first reported among equals
    EXPECT_EQ(watch.LowestBattery()->level, 40);
    watch.Update(1, "keyboard", {12, kOnBattery, true});
    EXPECT_EQ(watch.LowestBattery()->name, "keyboard");
    // Forgetting the lowest device hands the lowest battery back to the next one, and with all
    // forgotten it is empty again.
    watch.Forget(1);
    EXPECT_EQ(watch.LowestBattery()->name, "mouse");
    watch.Forget(2);
    watch.Forget(3);
    EXPECT_FALSE(watch.LowestBattery());
}

TEST(BatteryWatchTest, RecordsOutOfRangeAreNoReadings)
{
    // Byte 0 is the level and byte 1 a charge state code, with 2 read as OnBattery.
    const uint8_t good[6] = {42, 2, 0, 1, 0, 0};
    const auto reading = battery::ReadingOf(good, sizeof good);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->level, 42);
    EXPECT_EQ(reading->charge, kOnBattery);
    EXPECT_TRUE(reading->wireless);
    const uint8_t level101[6] = {101, 2, 0, 1, 0, 0};
    const uint8_t state3[6] = {42, 3, 0, 1, 0, 0};
    // A level above 100 and a charge state code of 3 are refused rather than clamped.
    EXPECT_FALSE(battery::ReadingOf(level101, sizeof level101));
    EXPECT_FALSE(battery::ReadingOf(state3, sizeof state3));
    // A record cut to three bytes lacks the wireless flag, which lies past them.
    EXPECT_FALSE(battery::ReadingOf(good, 3)); // no wireless flag
    EXPECT_FALSE(battery::ReadingOf(nullptr, 6));
}

TEST(BatteryWatchTest, ChosenLevelsStayInRange)
{
    // A negative level turns warnings off; a level above the maximum is lowered to kMaxLowLevel.
    EXPECT_EQ(battery::ClampLowLevel(-5), battery::kOff);
    EXPECT_EQ(battery::ClampLowLevel(15), 15);
    EXPECT_EQ(battery::ClampLowLevel(90), battery::kMaxLowLevel);
}

} // namespace
