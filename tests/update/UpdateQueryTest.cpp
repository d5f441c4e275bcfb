// The update query's pieces that need no server: keys, bodies, version texts, how a reply is read, the
// installed version, the versions filled in from the device tiles, and download file names.

#include "update/UpdateQuery.h"
#include "devices/DeviceKinds.h"
#include "update/HttpClient.h"
#include "update/InstalledVersion.h"
#include "update/UpdateService.h"
#include "update/UpdateTarget.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

TEST(UpdateTargetTest, KeysAndVersionTextsFollowTheTargets)
{
    auto targets = BuiltInUpdateTargets();
    for (UpdateTarget& t : targets) {
        // Every target gets version 0x0105, so the keys below differ only by target.
        t.version = 0x0105;
    }
    EXPECT_EQ(MakeAppKey(targets[0]), "ZENTOR_1_TB40R17A_MS_1");
    EXPECT_EQ(MakeAppKey(targets[2]), "ZENTOR_2_TB40R09A_1_Q60_1");
    EXPECT_EQ(MakeAppKey(targets[kApplicationTargetRow]), "ZENTOR_0_ALL_ORVANT_X80_PRO_1");
    EXPECT_TRUE(targets[kApplicationTargetRow].IsApplication());
    // The key's last field follows target.second, so -1 turns the trailing "_1" into "_-1".
    // Setting version to 0 gives the literal key "NULL".
    targets[1].second = -1;
    EXPECT_EQ(MakeAppKey(targets[1]), "ZENTOR_1_TB40R28A_ORVANT-X80-PRO_-1");
    targets[1].version = 0;
    EXPECT_EQ(MakeAppKey(targets[1]), "NULL");

    // With the hex flag, the number is written in hexadecimal with at least four digits, and
    // longer values are not cut. Without the flag, 1003 is written in decimal.
    EXPECT_EQ(FormatVersionText(0x0105, true), "V0105");
    EXPECT_EQ(FormatVersionText(0x12345, true), "V12345");
    EXPECT_EQ(FormatVersionText(1003, false), "V1003");
    // The application's own text is "V" + the build's version.
    EXPECT_EQ(targets[kApplicationTargetRow].fixedVersionText,
              FormatVersionText(GetInstalledVersion(), false));
}

TEST(UpdateTargetTest, BodiesCarryTheKeyAndTheVersionInTheTargetsBase)
{
    // The application's version goes out in decimal. Hex versions go out in lower case without
    // leading zeros, so 0x0105 becomes "105" and 0xBEEF becomes "beef", unlike the padded "V0105"
    // display text.
    EXPECT_EQ(BuildUpdateBody("ZENTOR_0_ALL_ORVANT_X80_PRO_1", 1003, false),
              "app_key=ZENTOR_0_ALL_ORVANT_X80_PRO_1&version=1003");
    EXPECT_EQ(BuildUpdateBody("K", 0x0105, true), "app_key=K&version=105");
    EXPECT_EQ(BuildUpdateBody("K", 0xBEEF, true), "app_key=K&version=beef");
    // A 20-character key and a four-digit version make 41 characters; with the terminating zero byte
    // 42 go out.
    EXPECT_EQ(BuildUpdateBody("ZENTOR_1_TB40R17A_MS", 0x1234, true).size() + 1, 42u);
}

TEST(UpdateReplyTest, RepliesBecomeStatusAndVersionTexts)
{
    struct Case
    {
        const char* reply;
        int installed;
        bool hex;
        int status;
        const char* latest;
        const char* current;
        int deviceId;
    } cases[] = {
        {R"({"version":"0106","name":"MS","path":"https://h/f"})", 0x0105, true, 1, "V0106", "V0105", 0},
        {R"({"version":"0106","name":"MS"})", 0x0106, true, 7, "V0106", "V0106", 0},
        {R"({"version":"1002","version_name":"2.0 beta","name":"AP"})", 1003, false, 7, "2.0 beta", "V1003",
         0},
        {R"({"version":1004,"version_name":"1.0.0.4","name":"AP","device_id":1})", 1003, false, 1, "1.0.0.4",
         "V1003", 1},
        {R"({"version":"01a0zz","name":"MS","device_id":"7"})", 0x0105, true, 1, "V01a0zz", "V0105", 0},
        {"// the service may comment\n{\"version\":\"0200\",\"name\":\"MS\"}", 0x0105, true, 1, "V0200",
         "V0105", 0},
        {R"({"name":"MS"})", 0x0105, true, 7, "V", "V0105", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        UpdateInfo info;
        ReadUpdateReply(c.reply, c.installed, c.hex, info);
        EXPECT_EQ(info.status, c.status);
        EXPECT_EQ(info.latestVersion, c.latest);
        EXPECT_EQ(info.currentVersion, c.current);
        EXPECT_EQ(info.deviceId, c.deviceId);
    }
}

// "size" and "sha256" are read where the service sends them; the digest is kept in lower case, a size
// that is no positive whole number counts as not sent.
TEST(UpdateReplyTest, SizeAndDigestAreReadWhereSent)
{
    const struct
    {
        const char* reply;
        int64_t size;
        const char* sha256;
    } cases[] = {
        {R"({"version":"0106","size":123456,"sha256":"ABCdef"})", 123456, "abcdef"},
        {R"({"version":"0106"})", 0, ""},
        {R"({"version":"0106","size":"123","sha256":7})", 0, ""},
        {R"({"version":"0106","size":-5})", 0, ""},
        {R"({"version":"0106","size":true})", 0, ""},
    };
    // A value of the wrong type, such as a size sent as a string or a digest sent as a number,
    // leaves 0 and an empty digest.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        UpdateInfo info;
        ReadUpdateReply(c.reply, 0x0105, true, info);
        EXPECT_EQ(info.size, c.size);
        EXPECT_EQ(info.sha256, c.sha256);
    }
}

TEST(UpdateReplyTest, WhatIsNotAJsonObjectChangesNothing)
{
    // A reply of 5000 open brackets nested inside one another checks that deep nesting is refused
    // and leaves the info as it was.
    const std::string deep(5000, '[');
    for (const std::string& reply :
         {std::string(), std::string("NO_LINK_SERVER"), std::string("{\"name\":"), std::string("[1,2]"), deep,
          std::string("{\"name\":\"MS\"}") + '\0' + "{\"name\":\"x\"}"}) {
        // The name is set beforehand so that any write by ReadUpdateReply would show up as a
        // changed value.
        UpdateInfo info;
        info.name = "before";
        ReadUpdateReply(reply, 0x0105, true, info);
        if (reply.find('\0') != std::string::npos) {
            // Only the text before the first zero byte counts.
            EXPECT_EQ(info.name, "MS");
            continue;
        }
        EXPECT_EQ(info.status, kUpdateNone) << reply.substr(0, 20);
        EXPECT_EQ(info.name, "before");
        EXPECT_TRUE(info.downloadUrl.empty());
    }
}

TEST(InstalledVersionTest, DottedVersionsReadWithoutTheirDots)
{
    EXPECT_EQ(VersionNumberFromText("1.0.0.3"), 1003);
    EXPECT_EQ(VersionNumberFromText("2.1.0"), 210);
    EXPECT_EQ(VersionNumberFromText(""), 0);
    EXPECT_EQ(VersionNumberFromText("beta"), 0);
    // The installed number comes from the build's version text and must be positive.
    EXPECT_EQ(GetInstalledVersion(), VersionNumberFromText(InstalledVersionText()));
    EXPECT_GT(GetInstalledVersion(), 0);
}

TEST(UpdateTargetTest, TilesGiveTheirDevicesFirmwareVersion)
{
    struct Case
    {
        TileFirmware tile;
        int version;
        int second;
    } cases[] = {
        {{false, true, false, 0x0105, 0, kKindMouse}, 0, 1},
        {{true, true, false, 0x0105, 0x0203, kKindMouse}, 0x0105, 1},
        {{true, true, true, 0x0105, 0x0203, kKindMouse}, 0x0203, -1},
        {{true, false, true, 0x0105, 0x0203, kKindMouse}, 0, 1},
    };
    for (const Case& c : cases) {
        UpdateTarget target = BuiltInUpdateTargets()[0];
        // These starting values are overwritten in every case, including the ones that end at 0.
        target.version = 77;
        target.second = 5;
        FillTargetVersion(target, c.tile);
        EXPECT_EQ(target.version, c.version);
        EXPECT_EQ(target.second, c.second);
    }
}

// Tiles stand in the order their devices arrived: each device is asked about with its own kind's
// target, whatever tile it sits on, and its row is named after that kind.
TEST(UpdateTargetTest, EachDeviceIsAskedAboutWithItsOwnKindsTarget)
{
    // A tile that isn't open is also made invisible, which is what hiddenMouse and hiddenKeyboard
    // use to leave the first two tiles empty.
    const auto tile = [](int kind, uint16_t version, bool open = true) {
        TileFirmware t;
        t.open = open;
        t.visible = open;
        t.version = version;
        t.deviceKind = kind;
        return t;
    };
    const TileFirmware hiddenMouse = tile(kKindMouse, 0, false);
    const TileFirmware hiddenKeyboard = tile(kKindKeyboard, 0, false);
    struct Case
    {
        const char* what;
        std::vector<TileFirmware> tiles;
        std::vector<std::string> keys; // the device rows handed over: name, key and version
    } cases[] = {
        {"a headset in the third tile, the pad in the fourth",
         {tile(kKindMouse, 0x0101), tile(kKindKeyboard, 0x0202), tile(kKindHeadset, 0x0303),
          tile(kKindMousePad, 0x0404)},
         {"MS: ZENTOR_1_TB40R17A_MS_1 101", "ORVANT-X80-PRO: ZENTOR_1_TB40R28A_ORVANT-X80-PRO_1 202",
          "Q60: ZENTOR_2_TB40R09A_1_Q60_1 404", "HD: ZENTOR_2_HS6533_HD_1 303"}},
        {"a headset alone in the third tile",
         {hiddenMouse, hiddenKeyboard, tile(kKindHeadset, 0x0303)},
         {"HD: ZENTOR_2_HS6533_HD_1 303"}},
        {"the pad alone in the third tile",
         {hiddenMouse, hiddenKeyboard, tile(kKindMousePad, 0x0404)},
         {"Q60: ZENTOR_2_TB40R09A_1_Q60_1 404"}},
        {"mouse and keyboard through their receivers",
         {tile(kKindMouseReceiver, 0x0111), tile(kKindKeyboardReceiver, 0x0222)},
         {"MS: ZENTOR_1_TB40R17A_MS_1 111", "ORVANT-X80-PRO: ZENTOR_1_TB40R28A_ORVANT-X80-PRO_1 222"}},
        {"a headset whose link is not open",
         {hiddenMouse, hiddenKeyboard, tile(kKindHeadset, 0x0303, false)},
         {}},
    };
    for (const Case& c : cases) {
        // The device rows come out in target order, not tile order. In the first case the pad's
        // row comes before the headset's, although the headset sits in an earlier tile.
        const std::vector<UpdateTarget> targets = CollectUpdateTargets(c.tiles, 1003);
        std::vector<std::string> keys;
        for (const UpdateTarget& target : targets) {
            if (!target.IsApplication()) {
                char version[8];
                // The version is printed in hex; a 16-bit value needs at most four digits, which
                // fits in eight bytes with the terminator.
                std::snprintf(version, sizeof version, "%x", static_cast<unsigned>(target.version));
                keys.push_back(target.displayName + ": " + MakeAppKey(target) + " " + version);
            }
        }
        EXPECT_EQ(keys, c.keys) << c.what;
        ASSERT_FALSE(targets.empty()) << c.what;
        // The application row is added in every case, even when no device has a row, and it is
        // always last with the version passed in.
        EXPECT_TRUE(targets.back().IsApplication()) << c.what;
        EXPECT_EQ(targets.back().version, 1003) << c.what;
    }
    // A receiver maps to the same row as its device. Kinds with no target, such as none or a hub,
    // give -1.
    EXPECT_EQ(UpdateTargetRowOfKind(kKindMouseReceiver), UpdateTargetRowOfKind(kKindMouse));
    EXPECT_EQ(UpdateTargetRowOfKind(kKindNone), -1);
    EXPECT_EQ(UpdateTargetRowOfKind(kKindHub), -1);
}

TEST(UpdateFileNameTest, DownloadNamesComeFromTheProgram)
{
    EXPECT_EQ(UpdateFileName("ORVANT-X80-PRO", false), "ORVANT-X80-PRO.run");
    EXPECT_EQ(UpdateFileName("AP", true), "AP.deb");
    // Each "." and "/" becomes "_", so the six characters "../../" turn into six underscores. A
    // name that is only dots, or an empty name, falls back to "update".
    EXPECT_EQ(UpdateFileName("../../etc/passwd", false), "______etc_passwd.run");
    EXPECT_EQ(UpdateFileName("..", true), "update.deb");
    EXPECT_EQ(UpdateFileName("", false), "update.run");
}

TEST(HttpClientTest, UnknownVerbsAndEmptyUrlsAreRefused)
{
    CHttpClient client;
    std::string reply;
    // An unknown verb is refused with kErrorInvalidParameter before any connection is tried.
    EXPECT_EQ(client.Request("PUT", "https://127.0.0.1/", nullptr, 0, reply, false), -1);
    EXPECT_EQ(client.LastError(), CHttpClient::kErrorInvalidParameter);
    // The lower-case "post" gets past the verb check, as the different error shows; the empty URL
    // then fails with kErrorPathNotFound.
    EXPECT_EQ(client.Request("post", "", nullptr, 0, reply, false), -1);
    EXPECT_EQ(client.LastError(), CHttpClient::kErrorPathNotFound);
    // Init clears the last error and sets the defaults checked here, including a 60-second connect
    // timeout.
    client.Init();
    EXPECT_EQ(client.LastError(), 0);
    EXPECT_EQ(client.Settings().userAgent, "WinHTTP Client/1.0");
    EXPECT_EQ(client.Settings().connectTimeoutMs, 60000u);
}

} // namespace
