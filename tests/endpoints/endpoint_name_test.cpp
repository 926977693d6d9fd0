// SPDX-License-Identifier: GPL-3.0-or-later
// The names of the link's ports, read strictly: every form, and what is wrong with a name that
// fits none.
#include "endpoints/endpoint_name.h"

#include <gtest/gtest.h>

namespace marlu {
namespace {

using Kind = Endpoint::Kind;

TEST(EndpointName, EveryForm) {
  struct Case {
    const char* text;
    Kind kind;
    int com;
    const char* path;
    const char* address;
    int port;
  };
  const Case cases[] = {
      {"COM1", Kind::Com, 1, "", "", 0},
      {"COM9", Kind::Com, 9, "", "", 0},
      {"/dev/ttyUSB0", Kind::Device, 0, "/dev/ttyUSB0", "", 0},
      {"/tmp/a b/COM3", Kind::Device, 0, "/tmp/a b/COM3", "", 0},
      {"pty", Kind::Pty, 0, "", "", 0},
      {"pty:/tmp/robot", Kind::Pty, 0, "/tmp/robot", "", 0},
      {"pty:relative/link", Kind::Pty, 0, "relative/link", "", 0},
      {"tcp:5000", Kind::Tcp, 0, "", "127.0.0.1", 5000},
      {"tcp:0", Kind::Tcp, 0, "", "127.0.0.1", 0},
      {"tcp:65535", Kind::Tcp, 0, "", "127.0.0.1", 65535},
      {"tcp:0.0.0.0:7000", Kind::Tcp, 0, "", "0.0.0.0", 7000},
      {"tcp:192.168.1.20:7000", Kind::Tcp, 0, "", "192.168.1.20", 7000},
      {"tcp:localhost:7000", Kind::Tcp, 0, "", "127.0.0.1", 7000},
      {"tcp:::1:7000", Kind::Tcp, 0, "", "::1", 7000},
      {"tcp:[::1]:7000", Kind::Tcp, 0, "", "::1", 7000},
      {"tcp:00080", Kind::Tcp, 0, "", "127.0.0.1", 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Seeded with text so that the check below proves a successful parse clears the error instead
    // of leaving it as it was.
    std::string error = "left over";
    const std::optional<Endpoint> e = ParseEndpoint(c.text, error);
    ASSERT_TRUE(e.has_value()) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(e->kind, c.kind);
    EXPECT_EQ(e->com, c.com);
    EXPECT_EQ(e->path, c.path);
    EXPECT_EQ(e->address, c.address);
    EXPECT_EQ(e->port, c.port);
  }
}

// Each failure returns no value and writes a reason naming the rule broken. Matching is
// case-sensitive ("com3" is not a port). A port must be plain decimal digits from 0 to 65535, with
// no sign, space or exponent. A host must be a numeric IP address or localhost, so the empty host
// of "tcp::5000" fails as an address.
TEST(EndpointName, MalformedNamesSayWhatIsWrong) {
  struct Case {
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {"", "is not a port"},
      {"COM0", "COM1 to COM9"},
      {"COM10", "COM1 to COM9"},
      {"COM", "COM1 to COM9"},
      {"COMx", "COM1 to COM9"},
      {"com3", "is not a port"},
      {"ttyUSB0", "is not a port"},
      {"/", "is not a port"},
      {"pty:", "needs the path"},
      {"ptyx", "is not a port"},
      {"tcp:", "0 to 65535"},
      {"tcp:-1", "0 to 65535"},
      {"tcp:65536", "0 to 65535"},
      {"tcp:123456", "0 to 65535"},
      {"tcp:50x0", "0 to 65535"},
      {"tcp: 5000", "0 to 65535"},
      {"tcp:+5000", "0 to 65535"},
      {"tcp:1e3", "0 to 65535"},
      {"tcp:127.0.0.1:", "0 to 65535"},
      {"tcp::5000", "is not an IP address"},
      {"tcp:example.com:5000", "is not an IP address"},
      {"tcp:300.1.1.1:5000", "is not an IP address"},
      {"udp:5000", "is not a port"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(ParseEndpoint(c.text, error).has_value());
    // Only a fragment of each message is checked, so the wording around it can change without
    // failing the test.
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace marlu
