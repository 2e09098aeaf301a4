// The icon IDR_MAINFRAME: a magnifier over a network card, 16 colours, 32 x 32 and 16 x 16.
#include "res/common/frame_resource.h"

#include "platform/ui/winuser.h"

namespace {

const unsigned char kImage32[] = {
#include "mainframe_32.png.inc"
};

const unsigned char kImage16[] = {
#include "mainframe_16.png.inc"
};

const IconImage kImages[] = {
    {32, 32, 4, kImage32},
    {16, 16, 4, kImage16},
};

}  // namespace

const IconResource kMainFrameIcon = {IDR_MAINFRAME, LANG_FA_IR, kImages};
