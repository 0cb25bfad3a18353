/*
 * Ties the script names of the value and module built-ins to the functions that carry them out, in
 * one constant table that is handed whole to bi_Register.
 */
#include "script/values/value_builtins.h"

#include "script/collections/prop_list.h"
#include "script/collector/collector.h"
#include "script/core/vm_globals.h"
#include "script/image/filter_object.h"
#include "script/image/image_object.h"
#include "script/modules/plix_modules.h"
#include "script/values/color.h"
#include "script/values/date.h"
#include "script/values/rect_point.h"
#include "script/values/timeout.h"
#include "script/values/vector.h"

namespace ruvi {
namespace {

// A function that takes more than one count of arguments checks it itself: bi_Vector accepts none
// or three, bi_RandomVector none or four, and both rows say just "x".
constexpr BuiltinRecord kValueBuiltins[] = {
    {sym::list, zvq_BuildList, "x"},
    {sym::propList, zvq_BuildPropList, "x"},
    {sym::rect, val_NewRectFromArgs, "x4"},
    {sym::point, val_NewPointFromArgs, "x2"},
    {sym::color, bi_Color, "x"},
    {sym::rgb, bi_Rgb, "x"},
    {sym::paletteIndex, bi_PaletteIndex, "x1"},
    {sym::systemDate, bi_DateFromArgs, "x"},
    {sym::timeout, bi_Timeout, "x"},
    {sym::sweep, bi_Sweep, "*"},
    {sym::vector, bi_Vector, "x"},
    {sym::randomVector, bi_RandomVector, "x"},
    {sym::image, bi_Image, "x"},
    {sym::filter, bi_Filter, "x"},
    {sym::plix, bi_Plix, "x1"},
    {sym::openXLib, bi_OpenXLib, "-"},
    {sym::closeXLib, bi_CloseXLib, "-"},
    {sym::showXLib, bi_ShowXLib, "-"},
};

}  // namespace

// The table has static storage, so its rows outlive this call.
void registerValueBuiltins(VmGlobals& globals) { bi_Register(globals, kValueBuiltins); }

}  // namespace ruvi
