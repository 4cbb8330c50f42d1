#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// How a simulated device takes a firmware upgrade over the framed protocol. All defaults: a
// device that acknowledges every block with its number, restarts after the last one (its data
// port closed meanwhile) and comes back with a newer version.
struct SimUpgrade {
  std::uint32_t errorAtBlock = 0;        // non-zero: that block is answered with a failure...
  std::uint32_t errorCode = 1;           // ...carrying this code
  std::uint32_t silentFromBlock = 0;     // non-zero: from that block on nothing is acknowledged
  std::uint32_t dropAtBlock = 0;         // non-zero: the connection closes when that block arrives
  bool refuseLastWithoutMode = false;    // block 100 fails (errorCode) unless the mode switch came first
  std::uint32_t refuseNormalLogin = 0;   // non-zero: a login without the upgrade flag is refused so
  std::uint32_t refuseUpgradeLogin = 0;  // non-zero: a login with the upgrade flag is refused so
  bool acknowledgeLast = true;           // false: the device restarts after block 100 without a word
  int lastAcknowledgeDelayMs = 0;        // the device installs this long before it acknowledges block 100
  int recorderInstallQueries = 0;        // a recorder answers this many progress queries below 100 % first
  std::uint32_t recorderQueryError = 0;  // non-zero: a recorder answers its progress query with this failure
  bool reboot = true;                    // restart after the last block
  int rebootDelayMs = 0;                 // from the last block to the port closing
  int rebootDownMs = 300;                // how long the port stays closed
  bool comeBack = true;                  // false: the device stays away
  bool newVersion = true;                // false: it comes back with its old version and build (a failed install)
  std::string versionAfter;              // the new version; empty: the old one with its last part one higher
  bool keepFirmware = true;              // keep the received bytes (setting "Firmware"); long tests keep only a digest
};

// What the device saw of its latest upgrade.
struct SimUpgradeRecord {
  int sessions = 0;           // transfers begun (block 1 arrived)
  std::uint32_t command = 0;  // the data command of the latest block
  int blocks = 0;             // blocks of the current transfer
  std::uint32_t lastBlock = 0;
  bool inOrder = true;        // every block was the one after the one before
  std::size_t bytes = 0;      // payload bytes of the current transfer (block numbers and headers left out)
  std::string md5;            // upper-case MD5 of that payload
  bool modeSwitched = false;  // the mode switch (0xA06) came during the transfer...
  int blocksBeforeMode = 0;   // ...after this many blocks
  std::uint32_t mode = 0;
  bool upgradeLogin = false;  // the latest login asked for upgrade mode
  int reboots = 0;            // restarts begun
};
