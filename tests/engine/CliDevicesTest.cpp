/*
 * Runs the "devices" command under different SDL_AUDIODRIVER values and checks the listing it
 * prints. ParseListing turns the text into a map of drivers and reports malformed lines as test
 * failures itself. The map sorts by name, so the printed order is returned separately, and the
 * test compares it between runs.
 */
#include "CliTestSupport.h"

#include <gtest/gtest.h>
#include <map>
#include <regex>

namespace
{
class CliDevicesTest : public cli::CliTest
{
};

struct Driver
{
    bool marked = false;
    // Empty when the listing gives no failure; otherwise the reason, and the parser then attaches
    // no devices.
    std::string failure;
    std::vector<std::string> devices;
};

// Reads the listing back as a script would, failing on any line outside its shape.
std::map<std::string, Driver> ParseListing(const std::string& text, std::vector<std::string>& order)
{
    // Group 1 is the name, group 2 the whole suffix and group 3 the reason alone: "disk (default)"
    // gives "disk", " (default)" and an empty reason.
    static const std::regex driverLine(R"(([^ ]+)( \(default\)| \(not available: (.+)\))?)");
    std::map<std::string, Driver> drivers;
    std::istringstream lines(text);
    std::string line;
    Driver* current = nullptr;
    while (std::getline(lines, line))
    {
        std::smatch match;
        if (line.rfind("  ", 0) == 0)
        {
            EXPECT_NE(current, nullptr) << "a device before any driver: " << line;
            EXPECT_FALSE(line.size() == 2 || line[2] == ' ') << "an empty device name: '" << line << "'";
            // The expectation above does not stop the parser, so a stray device line must be
            // skipped here.
            if (current)
                current->devices.push_back(line.substr(2));
        }
        else if (std::regex_match(line, match, driverLine))
        {
            EXPECT_EQ(drivers.count(match[1]), 0u) << "listed twice: " << line;
            order.push_back(match[1]);
            // Inserting into a std::map leaves its elements in place, so this pointer survives
            // later drivers.
            current = &drivers[match[1]];
            current->marked = match[2] == " (default)";
            current->failure = match[3];
            // Clearing the pointer makes a device line under an unavailable driver fail.
            if (!current->failure.empty())
                current = nullptr;
        }
        else
        {
            ADD_FAILURE() << "a line of no known shape: '" << line << "'";
        }
    }
    return drivers;
}

TEST_F(CliDevicesTest, ListsEveryDriverAndTheDevicesOfThoseThatStart)
{
    struct Case
    {
        const char* environment;
        const char* marked; // the driver marked as the default; null when the machine decides
    };
    for (const Case& c : {Case{"dummy", "dummy"}, Case{"disk", "disk"}, Case{"", nullptr}})
    {
        SCOPED_TRACE(std::string("SDL_AUDIODRIVER=") + c.environment);
        const cli::RunResult result = Run({"devices"}, {}, {{"SDL_AUDIODRIVER", c.environment}});
        ASSERT_EQ(result.status, 0) << result.err;
        std::vector<std::string> order;
        const auto drivers = ParseListing(result.out, order);

        for (const char* name : {"disk", "dummy"})
        {
            // Must stop the test when the name is missing, because at() would throw.
            ASSERT_EQ(drivers.count(name), 1u) << name << " missing from\n" << result.out;
            const Driver& driver = drivers.at(name);
            EXPECT_EQ(driver.failure, "") << name;
            ASSERT_FALSE(driver.devices.empty()) << name;
            EXPECT_EQ(driver.devices.front(), "default") << name;
        }
        int marked = 0;
        for (const auto& [name, driver] : drivers)
        {
            if (driver.failure.empty())
            {
                ASSERT_FALSE(driver.devices.empty()) << name;
                EXPECT_EQ(driver.devices.front(), "default") << name;
            }
            if (driver.marked)
            {
                ++marked;
                EXPECT_TRUE(c.marked == nullptr || name == c.marked) << name;
            }
        }
        // Without a named default, zero or one mark passes: two marks would compare 2 with true,
        // which is 1, and fail.
        EXPECT_EQ(marked, c.marked ? 1 : marked > 0) << result.out;
        // The same machine gives the same list, in the same order, whatever driver is the default.
        const cli::RunResult again = Run({"devices"}, {}, {{"SDL_AUDIODRIVER", "dummy"}});
        std::vector<std::string> againOrder;
        ParseListing(again.out, againOrder);
        EXPECT_EQ(order, againOrder);
    }
}
} // namespace
