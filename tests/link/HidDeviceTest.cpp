// CHidDevice on the virtual back end: listing, opening, report reads and writes, cancellation and
// decoding into data items.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "LinkFixture.h"
#include "link/HidPath.h"
#include "platform/Event.h"

namespace test {
namespace {

using Clock = std::chrono::steady_clock;

struct HexCase
{
    const char* path;
    uint32_t interfaceNumber;
    uint32_t collection;
};

class PathParsingTest : public ::testing::TestWithParam<HexCase>
{
};

// ParseHexAfter is checked through both markers on every path, so each case shows how a marker is
// read when it is present, absent or followed by something that is not hex.
TEST_P(PathParsingTest, ReadsTheHexDigitsAfterTheMarkers)
{
    EXPECT_EQ(hid::ParseHexAfter(GetParam().path, "&mi_"), GetParam().interfaceNumber);
    EXPECT_EQ(hid::ParseHexAfter(GetParam().path, "&col"), GetParam().collection);
}

// "col0a" reading as 10 shows the digits are taken as hex. The upper-case path shows the markers
// match whatever their case. The last three cases show that a missing marker, non-hex digits after
// "&mi_" and "&col" at the very end of the string all read as 0.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathParsingTest,
    ::testing::Values(HexCase{"\\\\?\\hid#vid_320f&pid_5055&mi_01&col04#hidraw3#{x}", 1, 4},
                      HexCase{"\\\\?\\hid#vid_320f&pid_5055&mi_01&col0a#hidraw3#{x}", 1, 10},
                      HexCase{"\\\\?\\HID#VID_320F&PID_5055&MI_02&COL03#hidraw3#{x}", 2, 3},
                      HexCase{"\\\\?\\hid#vid_0c76&pid_0000#hidraw1#{x}", 0, 0},
                      HexCase{"\\\\?\\hid#vid_0c76&pid_0000&mi_03#hidraw1#{x}", 3, 0},
                      HexCase{"&mi_zz&col", 0, 0}));

// The location is given a '#' on purpose. SplitPath must still return it whole, so the split
// cannot simply end at the first '#' after the bus.
TEST(HidPathTest, FormatAndSplitRoundTrip)
{
    hid::InterfaceInfo info;
    info.bus = "ovhid";
    info.location = "/tmp/a#b/kbd.hid";
    info.vendorId = 0x320F;
    info.productId = 0x5055;
    info.interfaceNumber = 1;
    // With collection 4, FormatPath writes the ids as four lower-case hex digits, and the
    // interface and the collection as two each ("mi_01", "col04").
    const std::string path = hid::FormatPath(info, 4);
    EXPECT_EQ(
        path,
        "\\\\?\\ovhid#vid_320f&pid_5055&mi_01&col04#/tmp/a#b/kbd.hid#{4d1e55b2-f16f-11cf-88cb-001111000030}");
    hid::PathParts parts;
    ASSERT_TRUE(hid::SplitPath(path, parts));
    EXPECT_EQ(parts.bus, "ovhid");
    EXPECT_EQ(parts.location, info.location);
    // A negative interface number drops the whole "&mi_" part instead of writing a number.
    info.interfaceNumber = -1;
    EXPECT_EQ(hid::FormatPath(info, 0).find("&mi_"), std::string::npos);
    // A bare node name has none of the prefix or '#' separators, so SplitPath refuses it.
    EXPECT_FALSE(hid::SplitPath("hidraw3", parts));
}

class HidDeviceTest : public VirtualDeviceTest
{
protected:
    // A fatal assertion here only returns from this helper. A caller that goes on after a failed
    // open is working with a closed device, and its later checks fail in turn.
    void OpenCollection(CHidDevice& device, const char* collection)
    {
        const std::string path = FindPath(collection);
        ASSERT_FALSE(path.empty()) << collection;
        ASSERT_TRUE(device.Open(path.c_str(), true, true, true, false));
    }

    // A separate CHidDevice does the listing, so the path cursor of the devices under test is left
    // alone. It collects paths until NextPath returns null.
    std::vector<std::string> AllPaths()
    {
        CHidDevice lister;
        std::vector<std::string> paths;
        EXPECT_TRUE(lister.Enumerate());
        while (const char* p = lister.NextPath()) {
            paths.emplace_back(p);
        }
        return paths;
    }
};

// The default peer serves four top-level collections on interface 1. The loop also checks their
// order, since paths[i] must carry "col0" followed by i+1.
TEST_F(HidDeviceTest, ListsOnePathPerTopLevelCollection)
{
    const auto paths = AllPaths();
    ASSERT_EQ(paths.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(paths[i].find("vid_320f&pid_5055&mi_01&col0" + std::to_string(i + 1)), std::string::npos)
            << paths[i];
    }
}

// The headset's descriptor has a single collection. Its path gets no "&col" part, and an opened
// handle reports collection 0 but keeps interface 3.
TEST_F(HidDeviceTest, SingleCollectionInterfaceHasNoCollectionPart)
{
    PeerIdentity headset;
    headset.vendorId = 0x0C76;
    headset.productId = 0;
    headset.interfaceNumber = 3;
    headset.descriptor = VendorCollectionDescriptor();
    // The extra peer serves only while this object lives, so it is listed only inside this test.
    ScriptedPeer second(folder_.Path(), "headset", headset);
    const std::string path = FindPath("vid_0c76");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.find("&col"), std::string::npos);
    CHidDevice device;
    ASSERT_TRUE(device.Open(path.c_str(), true, true, true, false));
    EXPECT_EQ(device.GetCollectionNumber(), 0);
    EXPECT_EQ(device.GetInterfaceNumber(), 3);
}

// Four more default peers of four collections each, plus the fixture's peer, give 4 + 16 = 20
// paths.
TEST_F(HidDeviceTest, ManyInterfacesAreAllListed)
{
    std::vector<std::unique_ptr<ScriptedPeer>> more;
    for (int i = 0; i < 4; ++i) {
        more.push_back(std::make_unique<ScriptedPeer>(folder_.Path(), "more" + std::to_string(i)));
    }
    const auto paths = AllPaths();
    EXPECT_EQ(paths.size(), 20u);
    for (int i = 0; i < 4; ++i) {
        // The socket file name appears in each path's location, so counting paths that contain
        // "moreN.hid" gives the collections of one peer.
        const std::string socket = "more" + std::to_string(i) + ".hid";
        EXPECT_EQ(std::count_if(paths.begin(), paths.end(),
                                [&](const std::string& p) { return p.find(socket) != std::string::npos; }),
                  4);
    }
}

// NextPath returns null before any Enumerate, after the last path and after ReleasePathList. A
// second Enumerate starts the cursor again from the first path.
TEST_F(HidDeviceTest, PathCursor)
{
    CHidDevice device;
    EXPECT_EQ(device.NextPath(), nullptr); // before any listing
    ASSERT_TRUE(device.Enumerate());
    int count = 0;
    while (device.NextPath() != nullptr) {
        ++count;
    }
    EXPECT_EQ(count, 4);
    EXPECT_EQ(device.NextPath(), nullptr);
    ASSERT_TRUE(device.Enumerate()); // rewinds
    EXPECT_NE(device.NextPath(), nullptr);
    device.ReleasePathList();
    EXPECT_EQ(device.NextPath(), nullptr);
}

TEST_F(HidDeviceTest, UnpluggedDeviceIsNotListed)
{
    peer_->Unplug();
    EXPECT_TRUE(AllPaths().empty());
}

// The old peer is destroyed before a new one takes the same socket name "keyboard". The listing
// must then show the new product id and nothing of the old one.
TEST_F(HidDeviceTest, ReplugAsAnotherDeviceIsListedAsThatDevice)
{
    ASSERT_FALSE(FindPath("pid_5055").empty());
    peer_.reset();
    PeerIdentity mouse;
    mouse.productId = 0x221C;
    peer_ = std::make_unique<ScriptedPeer>(folder_.Path(), "keyboard", mouse);
    EXPECT_TRUE(FindPath("pid_5055").empty());
    // Only the product id was changed in the mouse identity, so interface 1 and collection 4 are
    // still expected under the new id.
    EXPECT_FALSE(FindPath("pid_221c&mi_01&col04").empty());
}

// The usage page, usage and input and output report lengths expected for one collection of the
// default peer.
struct CapsCase
{
    const char* collection;
    uint16_t usagePage;
    uint16_t usage;
    uint16_t input;
    uint16_t output;
};

class CapabilitiesTest : public HidDeviceTest, public ::testing::WithParamInterface<CapsCase>
{
};

// Vendor, product, version and interface belong to the whole interface and are the same for every
// collection. Only the usage and the report lengths change from one collection to the next.
TEST_P(CapabilitiesTest, ReportsUsageAndLengthsOfTheCollection)
{
    CHidDevice device;
    OpenCollection(device, GetParam().collection);
    EXPECT_EQ(device.GetVendorId(), 0x320F);
    EXPECT_EQ(device.GetProductId(), 0x5055);
    EXPECT_EQ(device.GetVersion(), 0x0105);
    EXPECT_EQ(device.GetUsagePage(), GetParam().usagePage);
    EXPECT_EQ(device.GetUsage(), GetParam().usage);
    EXPECT_EQ(device.GetInputReportLength(), GetParam().input);
    EXPECT_EQ(device.GetOutputReportLength(), GetParam().output);
    EXPECT_EQ(device.GetFeatureReportLength(), 0);
    EXPECT_EQ(device.GetInterfaceNumber(), 1);
}

INSTANTIATE_TEST_SUITE_P(Collections, CapabilitiesTest,
                         ::testing::Values(CapsCase{"&col01", 0x01, 0x06, 9, 0},
                                           CapsCase{"&col02", 0x01, 0x80, 2, 0},
                                           CapsCase{"&col03", 0x0C, 0x01, 3, 0},
                                           CapsCase{"&col04", 0xFF1C, 0x92, 64, 64}));

// Each refused open in turn leaves the same handle closed, and the checks at the end show that no
// capability is left over from a partly done open.
TEST_F(HidDeviceTest, OpenRefusesWhatItCannotServe)
{
    CHidDevice device;
    EXPECT_FALSE(device.Open("not a path", true, true, true, false));
    std::string path = FindPath("&col04");
    std::string missing = path;
    // 12 is the length of "keyboard.hid".
    missing.replace(missing.find("keyboard.hid"), 12, "nothing.hid");
    EXPECT_FALSE(device.Open(missing.c_str(), true, true, true, false)); // no such socket
    // The socket serves 0x5055; a path for another product is not this interface.
    path.replace(path.find("pid_5055"), 8, "pid_221c");
    EXPECT_FALSE(device.Open(path.c_str(), true, true, true, false));
    // A location of 300 characters is refused as well.
    EXPECT_FALSE(device.Open(("\\\\?\\ovhid#vid_320f&pid_5055#" + std::string(300, 'a') + "#{x}").c_str(),
                             true, true, true, false));
    // The "&col04" part, 6 characters, is replaced by "&col09", which names a collection the peer
    // does not have.
    EXPECT_FALSE(
        device.Open((FindPath("&col04").replace(FindPath("&col04").find("&col04"), 6, "&col09")).c_str(),
                    true, true, true, false)); // no ninth collection
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(device.GetInputReportLength(), 0);
}

// The time-out sets got to 0 even though it held 99. It also leaves no read pending, so the next
// read with a longer wait gets the whole 64-byte report.
TEST_F(HidDeviceTest, ReadTimesOutCleanlyAndTheNextReadWorks)
{
    CHidDevice device;
    OpenCollection(device, "&col04");
    uint8_t report[64];
    uint32_t got = 99;
    EXPECT_FALSE(device.ReadReport(report, sizeof report, &got, 100));
    EXPECT_EQ(got, 0u);
    EXPECT_FALSE(device.IsReading());
    Bytes sent(64, 0);
    sent[0] = 4;
    sent[3] = 0x33;
    peer_->SendInput(sent);
    ASSERT_TRUE(device.ReadReport(report, sizeof report, &got, 2000));
    EXPECT_EQ(got, 64u);
    EXPECT_EQ(Bytes(report, report + 64), sent);
}

// A 64-byte report of the command collection (report id 4) carrying this command byte.
Bytes CommandReport(uint8_t command)
{
    Bytes report(64, 0);
    report[0] = 4;
    report[3] = command;
    return report;
}

// Both handles share one interface. The consumer report (id 3) is queued ahead of the command
// report (id 4), yet the vendor read returns its own report and the consumer read still finds its
// own.
TEST_F(HidDeviceTest, ReadsTakeOnlyTheirCollectionsReports)
{
    CHidDevice consumer, vendor;
    OpenCollection(consumer, "&col03");
    OpenCollection(vendor, "&col04");
    const Bytes command = CommandReport(0x07);
    peer_->SendInput({3, 0xE9, 0x00});
    peer_->SendInput(command);
    uint8_t report[64];
    uint32_t got = 0;
    ASSERT_TRUE(vendor.ReadReport(report, sizeof report, &got, 2000));
    EXPECT_EQ(report[0], 4);
    EXPECT_EQ(report[3], 0x07);
    ASSERT_TRUE(consumer.ReadReport(report, sizeof report, &got, 2000));
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(Bytes(report, report + 3), (Bytes{3, 0xE9, 0x00}));
    // Only the id-4 report was left, and it was already taken by the vendor handle. With a 50 ms
    // wait the consumer read returns false.
    EXPECT_FALSE(consumer.ReadReport(report, sizeof report, &got, 50)); // the command report is not its
}

// The order is the reverse of the previous test: the foreign report comes first, and the consumer
// read stops on it instead of waiting on.
TEST_F(HidDeviceTest, AReadCanEndOnAReportOfAnotherCollection)
{
    CHidDevice consumer, vendor;
    OpenCollection(consumer, "&col03");
    OpenCollection(vendor, "&col04");
    const Bytes command = CommandReport(0x05);
    peer_->SendInput(command);
    peer_->SendInput({3, 0xE9, 0x00});
    uint8_t report[64];
    uint32_t got = 0;
    bool skipped = false;
    // The command reply ends the consumer side's wait, unread by it; its own report comes next.
    EXPECT_FALSE(consumer.ReadReport(report, sizeof report, &got, 2000, &skipped));
    EXPECT_TRUE(skipped);
    EXPECT_EQ(got, 0u);
    ASSERT_TRUE(consumer.ReadReport(report, sizeof report, &got, 2000, &skipped));
    EXPECT_FALSE(skipped);
    EXPECT_EQ(Bytes(report, report + 3), (Bytes{3, 0xE9, 0x00}));
    // Nothing waiting, and a time-out, are no skipped report.
    EXPECT_FALSE(consumer.ReadReport(report, sizeof report, &got, 0, &skipped));
    EXPECT_FALSE(skipped);
    // The other handle of the interface still gets the reply for itself.
    ASSERT_TRUE(vendor.ReadReport(report, sizeof report, &got, 2000, &skipped));
    EXPECT_EQ(report[3], 0x05);
}

// A presence check opens for neither reading nor writing: a listed socket needs no hello then, but one
// that nobody serves any more is not there, even while its file stays.
TEST_F(HidDeviceTest, QueryOpenOfAListedSocketNeedsNoHelloButAServer)
{
    const std::string path = FindPath("&col04");
    ASSERT_FALSE(path.empty());
    // From here on the peer no longer answers the hello, which the query open below must not need.
    peer_->SetGreeting(false);
    CHidDevice query;
    // All four flags false is the presence-check form of Open. It still fills in the ids, the
    // usage page and a non-zero node identity.
    ASSERT_TRUE(query.Open(path.c_str(), false, false, false, false));
    EXPECT_EQ(query.GetProductId(), 0x5055);
    EXPECT_EQ(query.GetUsagePage(), 0xFF1C);
    EXPECT_NE(query.GetNodeIdentity(), 0u);
    query.Close();
    CHidDevice reader;
    EXPECT_FALSE(reader.Open(path.c_str(), true, false, true, false)) << "a reader needs the hello";

    // After this the socket file may still exist, but no server answers, so the same query open
    // fails.
    peer_->StopServing();
    EXPECT_FALSE(query.Open(path.c_str(), false, false, false, false));

    // A socket not listed yet is greeted as before.
    ScriptedPeer late(folder_.Path(), "late");
    // The late socket has never been listed, so its path is built by hand with FormatPath for
    // collection 4.
    hid::InterfaceInfo info;
    info.bus = "ovhid";
    info.location = late.SocketPath();
    info.vendorId = 0x320F;
    info.productId = 0x5055;
    info.interfaceNumber = 1;
    CHidDevice unlisted;
    ASSERT_TRUE(unlisted.Open(hid::FormatPath(info, 4).c_str(), false, false, false, false));
    EXPECT_EQ(unlisted.GetProductId(), 0x5055);
}

// Close is called from the test thread while another thread blocks in an infinite read. The read
// must return false well within the 2-second limit.
TEST_F(HidDeviceTest, CloseOnAnotherThreadEndsABlockedRead)
{
    CHidDevice device;
    OpenCollection(device, "&col03");
    std::promise<bool> result;
    auto done = result.get_future();
    std::thread reader([&] {
        uint8_t report[3];
        uint32_t got = 0;
        result.set_value(device.ReadReport(report, sizeof report, &got, platform::kInfinite));
    });
    // The test waits until the read has actually started. Otherwise Close could run first, and the
    // test would check a read on a closed handle instead of a read being ended.
    while (!device.IsReading()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto start = Clock::now();
    device.Close();
    // The 5-second bound keeps a read that never ends from hanging the test run.
    ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(done.get());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    // The reader thread is joined before the handle is opened again, so the old read cannot run
    // into the new open.
    reader.join();
    EXPECT_FALSE(device.IsOpen());
    // Nothing is left signalled: a fresh open reads normally.
    OpenCollection(device, "&col03");
    peer_->SendInput({3, 0xCD, 0x00});
    uint8_t report[3];
    uint32_t got = 0;
    EXPECT_TRUE(device.ReadReport(report, sizeof report, &got, 2000));
}

// After the peer drops the connection, the read must fail well before its 5-second time-out
// instead of waiting it out.
TEST_F(HidDeviceTest, ReadFailsAtOnceWhenTheDeviceGoesAway)
{
    CHidDevice device;
    OpenCollection(device, "&col04");
    peer_->DropConnections();
    uint8_t report[64];
    uint32_t got = 0;
    const auto start = Clock::now();
    EXPECT_FALSE(device.ReadReport(report, sizeof report, &got, 5000));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

TEST_F(HidDeviceTest, WritesSendWholeReportsOfTheirCollection)
{
    CHidDevice device;
    OpenCollection(device, "&col04");
    Bytes report(64, 0);
    report[0] = 4;
    uint32_t written = 0;
    // A 10-byte write is accepted, and written reports the 10 bytes given, not the padded length.
    EXPECT_TRUE(device.WriteReport(report.data(), 10, &written, 1000)); // padded to the report length
    EXPECT_EQ(written, 10u);
    report[0] = 3;
    EXPECT_FALSE(device.WriteReport(report.data(), 64, &written, 1000)); // not an output report here
    report[0] = 4;
    report.resize(65);
    EXPECT_FALSE(device.WriteReport(report.data(), 65, &written, 1000)); // longer than the report
    EXPECT_TRUE(device.SetOutputReport(report.data(), 64));
    // Exactly two packets arrive: the interrupt write and SetOutputReport. The two refused writes
    // sent nothing.
    ASSERT_TRUE(peer_->WaitForPackets(2, 2000));
    const auto packets = peer_->Received();
    ASSERT_EQ(packets.size(), 2u);
    // 65 bytes is the 64-byte report plus the leading pipe byte checked below.
    EXPECT_EQ(packets[0].size(), 65u);
    EXPECT_EQ(packets[0][0], 1); // interrupt pipe
    EXPECT_EQ(packets[1][0], 2); // control pipe
}

// The first two Open flags decide whether the handle may read and write. Each handle is refused
// the side it did not ask for.
TEST_F(HidDeviceTest, OpenOptionsLimitWhatTheHandleDoes)
{
    // The discovery probe's options: read, no write.
    CHidDevice probe;
    ASSERT_TRUE(probe.Open(FindPath("&col04").c_str(), true, false, true, false));
    Bytes report(64, 0);
    report[0] = 4;
    uint32_t written = 0;
    EXPECT_FALSE(probe.WriteReport(report.data(), 64, &written, 1000));
    EXPECT_FALSE(probe.SetOutputReport(report.data(), 64));

    CHidDevice writer;
    ASSERT_TRUE(writer.Open(FindPath("&col04").c_str(), false, true, true, false));
    uint32_t got = 0;
    // The write-only handle refuses to read. The 10 ms wait only bounds the call should it block.
    EXPECT_FALSE(writer.ReadReport(report.data(), 64, &got, 10));
    EXPECT_TRUE(writer.WriteReport(report.data(), 64, &written, 1000));
    ASSERT_TRUE(peer_->WaitForPackets(1, 2000));
    EXPECT_EQ(peer_->Received().size(), 1u);
}

// The consumer collection is one button item with usages 0 to 0x3FF, and only one usage can be on
// at a time.
TEST_F(HidDeviceTest, ButtonItemTakesTheUsagesThatAreOn)
{
    CHidDevice device;
    OpenCollection(device, "&col03");
    ASSERT_EQ(device.GetInputDataItemCount(), 1u);
    // This is a reference into the device's own item array, which is the array UnpackReport fills,
    // so the checks below see the decoded values.
    HidDataItem& item = device.GetInputDataItems()[0];
    EXPECT_EQ(item.isButtonData, 1);
    EXPECT_EQ(item.usagePage, 0x0C);
    EXPECT_EQ(item.usageMin, 0u);
    EXPECT_EQ(item.usageMax, 0x3FFu);
    EXPECT_EQ(item.maxUsageListLength, 1u);
    EXPECT_EQ(item.reportId, 3u);

    // The two bytes after id 3 form the usage little-endian: 0xE9, 0x00 gives usage 0xE9.
    const uint8_t volumeUp[] = {3, 0xE9, 0x00};
    ASSERT_TRUE(CHidDevice::UnpackReport(volumeUp, 3, HidReportKind::Input, device.GetInputDataItems(),
                                         device.GetInputDataItemCount(), device.GetPreparsedData()));
    EXPECT_EQ(item.isDataSet, 1);
    EXPECT_EQ(item.status, kHidStatusSuccess);
    EXPECT_EQ(item.usages[0], 0xE9);

    const uint8_t released[] = {3, 0x00, 0x00};
    ASSERT_TRUE(CHidDevice::UnpackReport(released, 3, HidReportKind::Input, device.GetInputDataItems(),
                                         device.GetInputDataItemCount(), device.GetPreparsedData()));
    EXPECT_EQ(item.usages[0], 0); // nothing on: the end mark
}

// The item belongs to report 3. A report with id 4 still decodes without error, but it leaves
// isDataSet at 0 and writes no usage.
TEST_F(HidDeviceTest, ReportOfAnotherIdChangesNothing)
{
    CHidDevice device;
    OpenCollection(device, "&col03");
    HidDataItem& item = device.GetInputDataItems()[0];
    const uint8_t other[] = {4, 0xE9, 0x00};
    EXPECT_TRUE(CHidDevice::UnpackReport(other, 3, HidReportKind::Input, device.GetInputDataItems(),
                                         device.GetInputDataItemCount(), device.GetPreparsedData()));
    EXPECT_EQ(item.isDataSet, 0);
    EXPECT_EQ(item.usages[0], 0);
}

// Vendor page: a button range 1-8 on report 5, then values 1-3 (8 bits each, physical 0-1000).
const Bytes kValueDescriptor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x05, 0x19, 0x01,
                                0x29, 0x08, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81,
                                0x02, 0x19, 0x01, 0x29, 0x03, 0x26, 0xFF, 0x00, 0x35, 0x00, 0x46,
                                0xE8, 0x03, 0x75, 0x08, 0x95, 0x03, 0x81, 0x02, 0xC0};

// Eight buttons become one item whose usage list holds up to 8 entries. The three values become
// three items whose usage is 1, 2 and 3.
TEST_F(HidDeviceTest, RangedValueCapabilityGivesOneItemPerUsage)
{
    PeerIdentity identity;
    identity.productId = 0x1111;
    identity.descriptor = kValueDescriptor;
    ScriptedPeer values(folder_.Path(), "values", identity);
    CHidDevice device;
    OpenCollection(device, "pid_1111");
    ASSERT_EQ(device.GetInputDataItemCount(), 4u); // one button item whatever its range, three values
    HidDataItem* items = device.GetInputDataItems();
    EXPECT_EQ(items[0].isButtonData, 1);
    EXPECT_EQ(items[0].usageMax, 8u);
    EXPECT_EQ(items[0].maxUsageListLength, 8u);
    for (uint32_t i = 1; i < 4; ++i) {
        EXPECT_EQ(items[i].isButtonData, 0);
        EXPECT_EQ(items[i].usage, i);
    }
    // 0b00010010 sets bits 1 and 4, and bit n stands for usage n+1, so the list reads 2, 5, then
    // the 0 end mark. Value 2 is 51, and scaling logical 0-255 onto physical 0-1000 gives 51 *
    // 1000 / 255 = 200, while 255 gives 1000.
    const uint8_t report[] = {5, 0b00010010, 0, 51, 255};
    ASSERT_TRUE(CHidDevice::UnpackReport(report, sizeof report, HidReportKind::Input, items, 4,
                                         device.GetPreparsedData()));
    EXPECT_EQ(items[0].usages[0], 2);
    EXPECT_EQ(items[0].usages[1], 5);
    EXPECT_EQ(items[0].usages[2], 0);
    EXPECT_EQ(items[2].rawValue, 51u);
    EXPECT_EQ(items[2].scaledValue, 200);
    EXPECT_EQ(items[3].scaledValue, 1000);
}

} // namespace
} // namespace test
