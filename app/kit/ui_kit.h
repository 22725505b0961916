#pragma once

// The overlay kit in one include: routes and sheets, dialogs, snack bars, chips,
// switches, spinners, cards, icons and labels.

#include "kit/animation.h"
#include "kit/app_bar.h"
#include "kit/bottom_sheet.h"
#include "kit/buttons.h"
#include "kit/card.h"
#include "kit/chip.h"
#include "kit/collapsible_card.h"
#include "kit/dialog.h"
#include "kit/flow_layout.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/navigator.h"
#include "kit/pending.h"
#include "kit/side_sheet.h"
#include "kit/snack_bar.h"
#include "kit/spinner.h"
#include "kit/surface.h"
#include "kit/switch.h"
#include "kit/tappable.h"
