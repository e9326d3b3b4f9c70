/*
 * Builds throwaway folders laid out like the kernel's power supply folder, with one subfolder per
 * supply and one small text file per attribute, and checks what PowerSupply reads from them. The
 * fixture's write() lays down the files, then the case passes the folder's path in. The last two
 * cases need no folder: they check number parsing on plain strings and the PowerWatch filter on
 * raw kernel event texts.
 */
#include "platform/PowerSupply.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include "support/TestEnvironment.h"

namespace {

class PowerSupplyTest : public ::testing::Test {
protected:
    TestEnvironment::ThrowawayFolder root;

    // Opening with WriteOnly truncates, so a second write to the same name replaces the value. The
    // file closes on return, before the reader looks at it.
    void write(const QString& supply, const QString& name, const QByteArray& value)
    {
        QDir().mkpath(root.filePath(supply));
        QFile file(root.filePath(supply + QLatin1Char('/') + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(value);
    }
};

TEST_F(PowerSupplyTest, TheComputersOwnBattery)
{
    write("AC", "type", "Mains\n");
    write("AC", "online", "1\n");
    write("BAT0", "type", "Battery\n");
    write("BAT0", "status", "Charging\n");
    write("BAT0", "health", "Good\n");
    write("BAT0", "cycle_count", "120\n");
    write("BAT0", "charge_full_design", "5000000\n");
    write("BAT0", "charge_full", "4500000\n");
    // The charge values are present, so this 1 must not turn up in place of the 5000000.
    write("BAT0", "energy_full_design", "1\n");
    // A mouse's battery comes first by name but is not the computer's.
    write("7-mouse", "type", "Battery\n");
    write("7-mouse", "scope", "Device\n");
    EXPECT_EQ(PowerSupply::internalBattery(root.path()),
              (PowerSupply::Battery{true, QStringLiteral("Good"), 120, 5'000'000, 4'500'000}));
}

TEST_F(PowerSupplyTest, EnergyWhereThereIsNoChargeAndBadValuesLeftOut)
{
    write("BAT1", "type", "Battery\n");
    write("BAT1", "scope", "System\n");
    write("BAT1", "status", "Discharging\n");
    write("BAT1", "health", "\n");
    write("BAT1", "cycle_count", "-1\n");
    // Too large for 64 bits, so only the design value is dropped; energy_full is still read as
    // 41000000.
    write("BAT1", "energy_full_design", "99999999999999999999999\n");
    write("BAT1", "energy_full", "41000000\n");
    EXPECT_EQ(PowerSupply::internalBattery(root.path()),
              (PowerSupply::Battery{false, std::nullopt, std::nullopt, std::nullopt, 41'000'000}));
}

TEST_F(PowerSupplyTest, NoBattery)
{
    write("AC", "type", "Mains\n");
    EXPECT_EQ(PowerSupply::internalBattery(root.path()), std::nullopt);
    EXPECT_EQ(PowerSupply::internalBattery(root.filePath("missing")), std::nullopt);
}

TEST_F(PowerSupplyTest, ChargingStateFollowsPlugAndStatus)
{
    write("AC", "online", "1\n");
    write("BAT0", "status", "Charging\n");
    const QString plugged = PowerSupply::chargingState(root.path());
    // The status stays at Charging, so the changed result comes from the plug alone.
    write("AC", "online", "0\n");
    const QString unplugged = PowerSupply::chargingState(root.path());
    EXPECT_NE(plugged, unplugged);
    write("BAT0", "capacity", "55\n"); // the charge level alone is no change
    EXPECT_EQ(PowerSupply::chargingState(root.path()), unplugged);
}

TEST(PowerSupply, Numbers)
{
    EXPECT_EQ(PowerSupply::number("0"), 0);
    EXPECT_EQ(PowerSupply::number(" 42\n"), 42);
    // Surrounding blanks are fine, but signs, fractions, trailing letters and a 20-digit overflow
    // each give nothing.
    for (const char* bad : {"", " ", "-3", "+3", "4.5", "abc", "12abc", "99999999999999999999"})
        EXPECT_EQ(PowerSupply::number(bad), std::nullopt) << bad;
}

TEST(PowerWatch, KernelAnnouncementsAboutPowerSupplies)
{
    static const char powerText[] = "change@/devices/LNXSYSTM:00/ACPI0003:00/power_supply/AC\0ACTION=change\0"
                                    "SUBSYSTEM=power_supply\0POWER_SUPPLY_ONLINE=0\0";
    static const char usbText[] = "add@/devices/pci0000:00/usb1\0ACTION=add\0SUBSYSTEM=usb\0";
    // The fields are separated by NULs, so the length is passed explicitly; without it the array
    // would end after "AC". The minus one drops just the terminator the language adds.
    const QByteArray power(powerText, sizeof powerText - 1);
    const QByteArray usb(usbText, sizeof usbText - 1);
    EXPECT_TRUE(PowerWatch::isPowerSupplyEvent(power));
    EXPECT_FALSE(PowerWatch::isPowerSupplyEvent(usb));
    EXPECT_FALSE(PowerWatch::isPowerSupplyEvent("SUBSYSTEM=power_supply_other"));

    // Made and dropped on this machine, with or without the kernel's word.
    int calls = 0;
    auto watch = std::make_unique<PowerWatch>([&calls] { ++calls; });
    watch.reset();
    EXPECT_EQ(calls, 0);
}

} // namespace
