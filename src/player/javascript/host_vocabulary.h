// The functions and properties of JavaScript's top-level objects. Each list is of words: a word reaches the Ormel
// built-in or property of that name, `name=other` reaches another, and a property that ends in () is an Ormel function
// without arguments, to which writes are ignored.
#pragma once

#include <string_view>

namespace ruvi {

// One object as the installer builds it. The lists are split at single spaces, and an empty list
// defines nothing. A name may stand only once on an object, across all its lists, `ilk` and the
// rows of `kNatives`: what is defined is permanent, so a second definition fails and the whole
// installation with it.
struct JsHostObjectRow {
  // The property on the global object, and the answer of the object's ilk(). `_global` and
  // `_movie` are told apart by this exact spelling when their objects are made.
  const char* name;
  // Defined as fixed values that can be called with or without `new`.
  std::string_view functions = "";
  // Get a getter and no setter. A word in () calls its built-in afresh at each read, so
  // `_key.shiftDown` is read without parentheses in the script.
  std::string_view readOnly = "";
  // Get a getter and a setter. For a word in () the setter does nothing: `_movie.frame = 5` raises
  // no error and leaves the frame as it is.
  std::string_view writable = "";
  // Counts come from `countOfIndexed`, so a word added here needs a case there, or "count" is
  // passed to the built-in as a key.
  std::string_view indexed = "";  // built-ins that are called with [], and have a count
};

// Fields have to be named in the order in which the struct declares them. Adjacent string literals
// are joined as they stand, so a list that runs over several lines needs a space before each
// closing quote except the last, or two words become one. With `channel=sound`,
// `_sound.channel(2)` calls sound(2), while `channel` on `_global` calls the built-in of its own
// name.
inline constexpr JsHostObjectRow kJsHostObjects[] = {
    {.name = "_global",
     .functions =
         "member castLib sprite script list propList rect point plix image sound window timeout color paletteIndex "
         "vector randomVector clearGlobals showGlobals channel symbol random filter"},
    {.name = "_player",
     .functions =
         "externalParamName externalParamValue flushInputEvents windowPresent installMenu quit alert open setPref "
         "getPref appMinimize cursor",
     .readOnly =
         "activeWindow applicationName applicationPath currentSpriteNum externalParamCount() frontWindow "
         "lastClick() lastEvent() lastKey() lastRoll() netPresent productName productVersion windowList plixList "
         "scriptingPlixList mediaPlixList toolPlixList transitionPlixList screenScale",
     .writable =
         "alertHook digitalVideoTimeScale disableImagingTransformation emulateMultibuttonMouse inlineImeEnabled "
         "netThrottleTicks safePlayer searchCurrentFolder searchPathList=searchPath switchColorDepth "
         "debugPlaybackEnabled itemDelimiter",
     .indexed = "sound window plix"},
    {.name = "_movie",
     .functions =
         "constrainH constrainV frameReady marker go goLoop goNext goPrevious ramNeeded rollOver=rollover "
         "updateStage delay printFrom startTimer puppetSprite puppetTempo puppetTransition puppetPalette "
         "preLoad=preload preLoadMember=preloadMember unLoad=unload unLoadMember=unloadMember saveMovie "
         "beginRecording endRecording updateFrame duplicateFrame insertFrame deleteFrame clearFrame finishIdleLoad "
         "cancelIdleLoad idleLoadDone preLoadMovie=preloadMovie unLoadMovie=unloadMovie stopEvent sendSprite "
         "sendAllSprites newMember=new getNthFileNameInFolder mergeDisplayTemplate halt call callAncestor",
     .readOnly = "aboutInfo copyrightInfo fileFreeSize=movieFileFreeSize fileSize=movieFileSize "
                 "fileVersion=movieFileVersion plixList=moviePlixList name=movieName path=moviePath stage "
                 "lastChannel lastFrame markerList=markerlist() displayTemplate activeCastLib window image openURL",
     .writable =
         "active3dRenderer pauseState() frame() actorList allowCustomCaching allowGraphicMenu allowSaveLocal "
         "allowTransportControl "
         "allowVolumeControl allowZooming beepOn buttonStyle centerStage checkBoxAccess checkBoxType "
         "editShortCutsEnabled=editShortcutsEnabled enableVimboOrmel enableInkmodeLimitations exitLock "
         "fixStageSize idleHandlerPeriod idleLoadMode idleLoadPeriod idleLoadTag idleReadChunkSize "
         "imageCompression=movieImageCompression imageQuality=movieImageQuality keyboardFocusSprite paletteMapping "
         "preferred3dRenderer preLoadEventAbort=preloadEventAbort score scoreSelection selection selEnd selStart "
         "timeoutList timer traceScript traceLoad traceLogFile updateLock useFastQuads frameLabel framePalette "
         "frameScript frameSound1 frameSound2 frameTempo frameTransition updateMovieEnabled scriptExecutionStyle",
     .indexed = "member castLib script sprite channel"},
    {.name = "_key",
     .functions = "keyPressed",
     .readOnly = "commandDown() controlDown() key() keyCode() optionDown() shiftDown()"},
    {.name = "_mouse",
     .readOnly = "clickLoc() clickOn() doubleClick() mouseChar() mouseDown() mouseH() mouseItem() mouseLine() "
                 "mouseMember() mouseUp() mouseV() mouseWord() rightMouseDown() rightMouseUp() stillDown()",
     .writable = "mouseLoc"},
    {.name = "_sound",
     .functions = "beep puppetSound soundBusy channel=sound",
     .readOnly = "soundDeviceList",
     .writable = "soundDevice soundEnabled soundLevel soundMixMedia soundKeepDevice"},
    {.name = "_system",
     .functions = "date restart shutDown ticks time getInstalledCharSets getSystemCharSet isCharSetInstalled",
     .readOnly = "deskTopRectList=desktopRectList environmentPropList=environment milliseconds=milliSeconds "
                 "memorySize=memorysize freeBlock freeBytes randomSeed",
     .writable = "colorDepth"},
};

}  // namespace ruvi
