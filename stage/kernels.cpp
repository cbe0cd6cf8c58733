#include "stage/kernels.h"

// The kernels join this table as they are built; a null entry is a kind the driver cannot draw yet.
const TransitionKernelEntry TransitionKernelTable[kKernelKindCount] = {
    {nullptr, 0},   {nullptr, 16},  {nullptr, 16},  {nullptr, 16},  {nullptr, 16},  {nullptr, 32},
    {nullptr, 40},  {nullptr, 300}, {nullptr, 16},  {nullptr, 16},  {nullptr, 128}, {nullptr, 52},
    {nullptr, 52},  {nullptr, 64},  {nullptr, 64},  {nullptr, 120}, {nullptr, 400}, {nullptr, 600},
    {nullptr, 600}, {nullptr, 800}, {nullptr, 800}, {nullptr, 18},
};
