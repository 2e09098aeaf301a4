// The IP address class: four fields behind one tab stop, answering the IPM_ messages.
#include "platform/ui/qt/accessible_ip_address.h"
#include "platform/ui/qt/control_class.h"
#include "platform/ui/qt/ip_address_control.h"

namespace platform::ui {

namespace {

// Connects IpAddressControl to the control-class table: each text call or IPM_ message arrives
// with a handle, addressOf finds the widget behind it, and the widget does the work. Changes
// coming through here run inside quietly, while reads call the widget directly. The cast is
// unchecked, so the handle's widget must be one that createIpAddress made.
IpAddressControl* addressOf(HWND hwnd)
{
    return static_cast<IpAddressControl*>(hwnd->widget.data());
}

// The control's fields take the focus; the control itself keeps its own policy.
QWidget* createIpAddress(HWND, const DialogControl&, QWidget* parent)
{
    return new IpAddressControl(parent);
}

std::string ipAddressText(HWND hwnd)
{
    return addressOf(hwnd)->text().toStdString();
}

void setIpAddressText(HWND hwnd, const std::string& text)
{
    quietly(hwnd, [&] { addressOf(hwnd)->setText(QString::fromStdString(text)); });
}

LRESULT ipAddressProc(HWND hwnd, UINT message, WPARAM, LPARAM lParam)
{
    IpAddressControl* ip = addressOf(hwnd);
    switch (message) {
    case IPM_ISBLANK:
        return ip->isBlank() ? 1 : 0;
    case IPM_GETADDRESS: {
        DWORD packed = 0;
        const int count = ip->address(packed);
        // A null lParam skips only the store; the count is still returned. Fields 10, 0, blank and
        // 5 return 3 and store 10.0.0.5.
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = packed;
        return count;
    }
    case IPM_SETADDRESS:
        quietly(hwnd, [&] { ip->setAddress(DWORD(lParam)); });
        return 0;
    case IPM_CLEARADDRESS:
        quietly(hwnd, [&] { ip->clear(); });
        return 0;
    default:
        return 0;
    }
}

}  // namespace

const ControlClass kIpAddressClass = {
    .name = WC_IPADDRESS,
    .create = createIpAddress,
    .text = ipAddressText,
    .setText = setIpAddressText,
    .proc = ipAddressProc,
    .wantsArrows = true,
    .takesLabel = true,
    .accessibleClass = &IpAddressControl::staticMetaObject,
    .accessible = [](QObject* widget) { return accessibleIpAddress(static_cast<IpAddressControl*>(widget)); },
};

}  // namespace platform::ui
