#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

using testhost::HostedPlugin;

TEST (Host, LoadsTheBuiltBundleWithItsIdentity)
{
    HostedPlugin host;
    ASSERT_TRUE (host.isLoaded()) << host.getError();
    EXPECT_EQ (host.description().name, "R573 KSV Tape");
    EXPECT_EQ (host.description().manufacturerName, "Quorvane");
    EXPECT_EQ (host.description().version, "1.2.5");
    EXPECT_EQ (host.plugin().getName(), "R573 KSV Tape");
}
