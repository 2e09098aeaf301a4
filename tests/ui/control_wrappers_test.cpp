// The list box and IP address wrappers before they are attached to a window answer alike on both
// faces: LB_ERR and an emptied line, an address of zero fields that is not called blank.
#include "platform/ui/afx.h"

#include <gtest/gtest.h>

TEST(UnattachedListBox, AnswersErrorAndEmptiesTheLine)
{
    CListBox list;
    EXPECT_EQ(list.AddString("line"), int(LB_ERR));
    EXPECT_EQ(list.GetCount(), int(LB_ERR));
    CString line("left over");
    EXPECT_EQ(list.GetText(0, line), int(LB_ERR));
    EXPECT_TRUE(line.IsEmpty());
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), int(LB_ERR));
}

TEST(UnattachedAddressControl, IsNotBlankAndReadsAsZero)
{
    CIPAddressCtrl address;
    EXPECT_FALSE(address.IsBlank());
    DWORD packed = 0x01020304;
    EXPECT_EQ(address.GetAddress(packed), 0);
    EXPECT_EQ(packed, DWORD(0));
    address.SetAddress(DWORD(MAKEIPADDRESS(10, 0, 0, 1)));
    address.ClearAddress();
    EXPECT_EQ(address.GetAddress(packed), 0);
}
