#include "AudioTestSupport.h"
#include "audio/CAudioSystem.h"
#include "audio/CSoundOutputError.h"

#include <gtest/gtest.h>

namespace
{
// The driver asked for against the one the environment names: which one runs, and whether the
// user is told of a fallback.
struct DriverCase
{
    const char* environment;
    const char* asked;
    const char* running;
    bool notice;
};

TEST(AudioSystem, NamedDriverStartsOrGivesWayToTheDefaultWithANotice)
{
    const DriverCase cases[] = {
        {"dummy", "", "dummy", false},
        {"dummy", "disk", "disk", false},
        // A machine whose default driver cannot start still reaches a driver named outright.
        {"no-such-driver", "disk", "disk", false},
        {"dummy", "no-such-driver", "dummy", true},
    };
    for (const DriverCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.environment) + " / " + c.asked);
        ScopedEnvironment driver("SDL_AUDIODRIVER", c.environment);
        const CAudioSystem system(c.asked);
        EXPECT_EQ(system.GetDriverName(), c.running);
        if (c.notice)
        {
            EXPECT_FALSE(system.GetDriverFailure().empty());
            EXPECT_EQ(system.GetNotice(), "The sound driver \"" + std::string(c.asked) +
                                              "\" could not be started (" + system.GetDriverFailure() +
                                              "), so the default driver \"" + c.running +
                                              "\" is used instead.");
        }
        else
        {
            EXPECT_EQ(system.GetNotice(), "");
            EXPECT_EQ(system.GetDriverFailure(), "");
        }
    }
}

TEST(AudioSystem, WhenNeitherTheNamedNorTheDefaultDriverStartsTheNamedOnesReasonIsGiven)
{
    ScopedEnvironment driver("SDL_AUDIODRIVER", "no-such-driver");
    try
    {
        const CAudioSystem system("another-missing-driver");
        FAIL() << "no driver can start";
    }
    catch (const CSoundOutputError& error)
    {
        EXPECT_STREQ(error.GetMessage(), CSoundOutputError::NoSoundSystem);
        EXPECT_NE(error.GetDetail().find("another-missing-driver"), std::string::npos) << error.GetDetail();
    }
    // The failed start leaves nothing behind: the next system starts as if it were the first.
    ScopedEnvironment dummy("SDL_AUDIODRIVER", "dummy");
    const CAudioSystem system;
    EXPECT_EQ(system.GetDriverName(), "dummy");
}
} // namespace
