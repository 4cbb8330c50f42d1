#pragma once

#include <QString>
#include <cstdint>

struct _DEVICE_ONLIVE_INFO_;

// The column filters of the device tree: a name substring, a device type text, an IPv4 range and
// a MAC range. A range is off while its end is 0 (IPv4) or its start is 0 (MAC), or its start is
// above its end. GUI thread only.
class DeviceFilter {
 public:
  // What a cleared filter type clears: 0 name, type and IPv4 range; 1 name; 2 type; 3 IPv4 range;
  // 4 MAC range; any other value nothing.
  enum ClearType : int { kClearAllButMac = 0, kClearName = 1, kClearType = 2, kClearIp = 3, kClearMac = 4 };

  void setName(const QString& name) { name_ = name; }
  void setType(const QString& type) { type_ = type; }
  // Texts that do not parse give 0.
  void setIpRange(const QString& start, const QString& end);
  void setMacRange(const QString& start, const QString& end);
  void clear(int clearType);

  // True when the device's row must not be shown.
  bool isFilteredOut(const _DEVICE_ONLIVE_INFO_& device) const;

  const QString& name() const { return name_; }
  const QString& type() const { return type_; }
  std::uint32_t ipStart() const { return ipStart_; }
  std::uint32_t ipEnd() const { return ipEnd_; }
  std::int64_t macStart() const { return macStart_; }
  std::int64_t macEnd() const { return macEnd_; }

  // An IPv4 text as a number, first octet most significant; 0 when it does not parse.
  static std::uint32_t ipValue(const QString& text);
  // A MAC text ("AA:BB:CC:DD:EE:FF") as a 48-bit number, first byte most significant; 0 when it
  // does not parse.
  static std::int64_t macValue(const QString& text);

 private:
  QString name_;
  QString type_;
  std::uint32_t ipStart_ = 0;
  std::uint32_t ipEnd_ = 0;
  std::int64_t macStart_ = 0;
  std::int64_t macEnd_ = 0;
};
