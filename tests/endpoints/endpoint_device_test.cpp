// SPDX-License-Identifier: GPL-3.0-or-later
// Every kind of name through the port module, as the link opens it: each reaches the device that
// serves it and carries bytes both ways; a name that fits none fails with the reason.
#include "endpoints/endpoint_device.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpSocket>
#include <functional>
#include <memory>

#include "link/robot_com2.h"
#include "support/program_folder.h"
#include "support/pty_pair.h"

namespace marlu {
namespace {

// A controlling program on the other end of whatever the port is.
struct Peer {
  std::function<bool(const std::string&)> write;
  std::function<std::string(std::size_t)> read;
};

std::string Receive(RobotCom2& com, std::size_t count) {
  std::string got;
  for (int i = 0; i < 500 && got.size() < count; ++i) {
    got += com.RecvCom();
    if (got.size() < count) {
      com.WaitComInput(10);
      QCoreApplication::processEvents();
    }
  }
  return got;
}

TEST(EndpointDevice, EachNameReachesItsDevice) {
  testing::ProgramFolder folder;
  testing::PtyPair cable;
  ASSERT_TRUE(cable.Ok());
  ASSERT_TRUE(cable.LinkAs(folder.Path(), 3));
  RobotCom2 com(std::make_unique<EndpointDevice>(folder.Path()));
  auto cablePeer = Peer{[&](const std::string& b) { return cable.Write(b); },
                        [&](std::size_t n) { return cable.Read(n, 5000); }};

  struct Case {
    std::string name;
    // Connects the controlling program once the port is open.
    std::function<Peer()> connect;
    // What the link line would say: the peer's address, or the name itself.
    std::function<bool(const std::string&)> address;
  };
  std::unique_ptr<testing::TerminalPeer> terminal;
  std::unique_ptr<QTcpSocket> socket;
  const Case cases[] = {
      {"COM3", [&] { return cablePeer; }, [](const std::string& a) { return a.empty(); }},
      {cable.SlavePath(), [&] { return cablePeer; },
       [](const std::string& a) { return a.empty(); }},
      {"pty",
       [&] {
         terminal = std::make_unique<testing::TerminalPeer>(com.ComPeerAddress());
         return Peer{[&](const std::string& b) { return terminal->Write(b); },
                     [&](std::size_t n) { return terminal->Read(n, 5000); }};
       },
       [](const std::string& a) { return a.rfind("/dev/pts/", 0) == 0; }},
      {"tcp:0",
       [&] {
         const std::string a = com.ComPeerAddress();
         socket = std::make_unique<QTcpSocket>();
         socket->connectToHost(QStringLiteral("127.0.0.1"),
                               static_cast<quint16>(std::stoi(a.substr(a.rfind(':') + 1))));
         socket->waitForConnected(5000);
         return Peer{[&](const std::string& b) {
                       socket->write(b.data(), static_cast<qint64>(b.size()));
                       return socket->waitForBytesWritten(5000);
                     },
                     [&](std::size_t n) {
                       std::string got;
                       while (got.size() < n && socket->waitForReadyRead(5000)) {
                         got += socket->readAll().toStdString();
                       }
                       return got;
                     }};
       },
       [](const std::string& a) { return a.rfind("tcp:127.0.0.1:", 0) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(com.OpenPort(c.name, 38400, 100)) << com.ComOpenFailure();
    EXPECT_TRUE(c.address(com.ComPeerAddress())) << com.ComPeerAddress();
    Peer peer = c.connect();
    ASSERT_TRUE(peer.write("ping\n"));
    EXPECT_EQ(Receive(com, 5), "ping\n");
    com.SendCom("pong\r\n");
    EXPECT_EQ(peer.read(6), "pong\r\n");
    com.CloseCom();
    EXPECT_EQ(com.ComPeerAddress(), "");
  }
}

TEST(EndpointDevice, NamesThatCannotBeOpenedSayWhy) {
  testing::ProgramFolder folder;
  RobotCom2 com(std::make_unique<EndpointDevice>(folder.Path()));
  struct Case {
    std::string name;
    std::string says;
  };
  const Case cases[] = {
      {"COM0", "COM1 to COM9"},
      {"serial", "is not a port"},
      {"/nonexistent/ttyUSB0", "No such file or directory"},
      {"COM5", "COM5: no such port"},  // a link in the folder to nothing
      {folder.File("DEF.INI"), ""},    // not a terminal: the system's words, whatever they are
      {"pty:/nonexistent/robot", "/nonexistent/robot"},
  };
  folder.Write("DEF.INI", "not a terminal");
  ASSERT_TRUE(testing::PlaceLink(folder.Path(), "COM5", folder.File("nowhere")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(com.OpenPort(c.name, 38400, 100));
    EXPECT_FALSE(com.IsComOpen());
    EXPECT_EQ(com.ComErrText(), "Failed to Open COM Port.");
    EXPECT_NE(com.ComOpenFailure(), "");
    EXPECT_NE(com.ComOpenFailure().find(c.says), std::string::npos) << com.ComOpenFailure();
  }
}

}  // namespace
}  // namespace marlu
