// The IP address control as a screen reader reads it: one field whose value is the dotted address.
#pragma once

class QAccessibleInterface;

namespace platform::ui {

class IpAddressControl;

[[nodiscard]] QAccessibleInterface* accessibleIpAddress(IpAddressControl* control);

}  // namespace platform::ui
