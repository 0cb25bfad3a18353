// The names of the 3D script vocabulary: kinds, constants, and the property and method names of every kind.
// Tables are in index order; a lookup answers the first row with a name, so a repeated name further down is
// reached only by its index.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace ruvi::vocab {

// A row number here is the kind's index into kPropertyTables and kMethodTables, so all three must
// change together. "collision" stands at 21 and 25: the name finds 21, and 25 needs its index.
inline constexpr std::string_view kKindNames[] = {
    "model",
    "transform",
    "vector",
    "rect",
    "point",
    "light",
    "camera",
    "group",
    "motion",
    "texture",
    "material",
    "castMember",
    "modelResource",
    "mesh",
    "sphere",
    "box",
    "cylinder",
    "plane",
    "extruder",
    "particle",
    "lodParameters",
    "collision",
    "bonesplayer",
    "uvModifier",
    "inkerLines",
    "collision",
    "animationPalette",
    "sds",
    "meshdeform",
    "standard",
    "shader",
    "painter",
    "inker",
    "engraver",
    "newsPrint",
    "normalmap",
    "ppeffect",
    "knownRenderer",
    "renderer",
    "rendererHW",
    "textureRenderFormat",
    "event",
    "lod",
    "colorBuffer",
    "depthBuffer",
    "accumBuffer",
    "stencilBuffer",
    "fog",
    "overlay",
    "backdrop",
    "targetFramerate",
    "useTargetFramerate",
    "task",
    "emitter",
    "colorRange",
    "sizeRange",
    "blendRange",
    "knownModifier",
    "knownPrimitive",
    "collisionData",
    "antiAliasingMode",
    "hardwareAntiAliasingMode",
    "physicsmesh",
};
// Constants of many properties share this one list, so some names come twice: "linear" at 8 and
// 35, "front" at 19 and 93, "back" at 20 and 94, "inker" at 72 and 86, and also "reflection" and
// "normal". New rows belong at the end, as one put in earlier shifts every index after it.
inline constexpr std::string_view kConstantNames[] = {
    "ambient",
    "directional",
    "point",
    "spot",
    "timeEvent",
    "notifyEvent",
    "AnimationStarted",
    "AnimationEnded",
    "linear",
    "exponential",
    "exponential2",
    "wrapPlanar",
    "wrapCylindrical",
    "wrapSpherical",
    "diffuseLight",
    "specularLight",
    "reflection",
    "vertex",
    "normal",
    "front",
    "back",
    "tunnel",
    "miter",
    "round",
    "node",
    "model",
    "self",
    "parent",
    "World",
    "uniform",
    "adaptive",
    "flat",
    "smooth",
    "velocity",
    "age",
    "linear",
    "gaussian",
    "burst",
    "stream",
    "taskNavigateFlight",
    "taskNavigateObject",
    "importedFromFile",
    "fromCastMember",
    "fromImageObject",
    "renderTexture",
    "cubemapTexture",
    "cubemapRenderTexture",
    "pvrTexture",
    "low",
    "lowFiltered",
    "medium",
    "high",
    "rgba8888",
    "rgba8880",
    "rgba5650",
    "rgba5551",
    "rgba5550",
    "rgba4444",
    "default",
    "fromFile",
    "sphere",
    "cylinder",
    "box",
    "plane",
    "mesh",
    "DefaultOrientation",
    "NegZForwardYUp",
    "ZForwardYup",
    "PreRelease",
    "lod",
    "meshDeform",
    "extruder",
    "inker",
    "particle",
    "collision",
    "skeleton",
    "sds",
    "uvMapper",
    "bones",
    "keyframe",
    "bonesPlayer",
    "keyframePlayer",
    "toon",
    "blackAndWhite",
    "gradient",
    "painter",
    "inker",
    "engraver",
    "newsPrint",
    "standard",
    "fill",
    "wire",
    "none",
    "front",
    "back",
    "both",
    "front_nodepth",
    "back_nodepth",
    "both_nodepth",
    "front_onlydepth",
    "back_onlydepth",
    "both_onlydepth",
    "perspective",
    "orthographic",
    "simple",
    "detailed",
    "maxNumberOfModels",
    "levelOfDetail",
    "modelList",
    "maxDistance",
    "multiply",
    "add",
    "replace",
    "blend",
    "constant",
    "alpha",
    "red",
    "green",
    "blue",
    "saveOriginal",
    "saveMarked",
    "saveScene",
    "savePalettes",
    "saveAll",
    "preserveWorld",
    "preserveParent",
    "x",
    "y",
    "z",
    "length",
    "magnitude",
    "xy",
    "xz",
    "yz",
    "all",
    "superSample4X",
    "superSample4XSoft",
    "superSample9X",
    "superSample9XSoft",
    "superSample16X",
    "superSample16XSoft",
    "physicsmesh",
    "convex",
    "concave",
    "reflection",
    "normal",
};
// Rows 0 to 8, "name" to "blurmotion", are the same in the light, camera and group tables, so one
// index means the same property in all four. The model's own properties start at row 9.
inline constexpr std::string_view kProperties0[] = {
    "name",           "transform",  "parent",    "userData",      "child",  "worldPosition", "pointAtOrientation",
    "boundingSphere", "blurmotion", "resource",  "defaultShader", "shader", "shaderList",    "modifier",
    "loadPriority",   "visibility", "alphaSort", "debug",
};
// The rows match enum Property in transform_value.cpp one for one, from "position" at 0 to "zaxis"
// at 7. A ninth name would be turned away by propertyIndex until the enum, its limit and
// kPartCount grow with it.
inline constexpr std::string_view kProperties1[] = {
    "position", "rotation", "determinant", "axisAngle", "scale", "xaxis", "yaxis", "zaxis",
};
// The order is top, left, bottom, right, so the vertical sides have the even rows.
inline constexpr std::string_view kProperties3[] = {
    "top",
    "left",
    "bottom",
    "right",
};
// Nine rows shared with the model, then the light's own from "type" at 9 to "specular" at 14.
inline constexpr std::string_view kProperties5[] = {
    "name",          "transform",          "parent",         "userData",   "child",
    "worldPosition", "pointAtOrientation", "boundingSphere", "blurmotion", "type",
    "color",         "attenuation",        "spotAngle",      "spotDecay",  "specular",
};
// After the nine shared rows come the camera's own, 9 to 24. "rect", "colorBuffer", "depthBuffer",
// "fog", "overlay" and "backdrop" are also names of kinds, each with a property table of its own.
inline constexpr std::string_view kProperties6[] = {
    "name",
    "transform",
    "parent",
    "userData",
    "child",
    "worldPosition",
    "pointAtOrientation",
    "boundingSphere",
    "blurmotion",
    "rootNode",
    "nextCamera",
    "rect",
    "colorBuffer",
    "depthBuffer",
    "hither",
    "yon",
    "projectionAngle",
    "fieldOfView",
    "targetModel",
    "projection",
    "orthoHeight",
    "fog",
    "overlay",
    "backdrop",
    "ppEffectList",
};
// Just the nine rows that model, light and camera begin with; a row added here alone would break
// the match with them.
inline constexpr std::string_view kProperties7[] = {
    "name",          "transform",          "parent",         "userData",   "child",
    "worldPosition", "pointAtOrientation", "boundingSphere", "blurmotion",
};
// "type" is row 1 here but row 9 for a light, so an index has a meaning only together with its
// kind.
inline constexpr std::string_view kProperties8[] = {
    "name",
    "type",
    "duration",
};
// Height comes before width, at rows 2 and 3.
inline constexpr std::string_view kProperties9[] = {
    "name",
    "type",
    "height",
    "width",
    "member",
    "image",
    "quality",
    "nearFiltering",
    "compressed",
    "renderFormat",
    "updateRTImageOnRender",
    "pvrTexture",
};
// Shares several names with the shader table at other rows: "ambient" is 1 here and 30 there. The
// spelling differs too, "emission" here and "emissive" there.
inline constexpr std::string_view kProperties10[] = {
    "name", "ambient", "diffuse", "emission", "blend", "shininess", "specular", "elasticity",
};
// Each of these names is also a method in kMethods11, under another index: "model" is property 1
// and method 0.
inline constexpr std::string_view kProperties11[] = {
    "modelResource", "model", "light", "shader", "texture", "camera", "motion", "group",
};
// "type" stands at rows 1 and 4; a lookup by name answers 1. The opening "name", "type",
// "modifier" is common to tables 12 to 19, 23 to 28 and 62.
inline constexpr std::string_view kProperties12[] = {
    "name", "type", "modifier", "lod", "type", "bone",
};
// The long and short names are separate rows, such as "textureCoordinateList" at 7 and
// "texcoordList" at 14, so code that switches on the index meets them as two cases.
inline constexpr std::string_view kProperties13[] = {
    "name",
    "type",
    "modifier",
    "face",
    "vertexList",
    "normalList",
    "colorList",
    "textureCoordinateList",
    "textureLayer",
    "vertices",
    "normals",
    "colors",
    "textureCoordinates",
    "shader",
    "texcoordList",
    "texcoords",
};
// "startAngle" and "endAngle" are rows 4 and 5 here but 6 and 7 for a cylinder.
inline constexpr std::string_view kProperties14[] = {
    "name", "type", "modifier", "radius", "startAngle", "endAngle", "resolution",
};
// The sizes run height, width, length (9 to 11), but their vertex counts run height, length, width
// (12 to 14). No fixed offset leads from a size to its count: width goes from 10 to 14, length
// from 11 to 13.
inline constexpr std::string_view kProperties15[] = {
    "name",  "type",   "modifier", "top",    "bottom",         "front",          "back",          "left",
    "right", "height", "width",    "length", "heightvertices", "lengthvertices", "widthvertices",
};
// Top comes before bottom in both pairs: the radii at 3 and 4, the caps at 8 and 9.
inline constexpr std::string_view kProperties16[] = {
    "name",       "type",     "modifier", "topradius", "bottomradius", "height",
    "startAngle", "endAngle", "topcap",   "bottomcap", "numsegments",  "resolution",
};
// Here a size and its vertex count are two rows apart: length 3 and 5, width 4 and 6. That does
// not hold for the box.
inline constexpr std::string_view kProperties17[] = {
    "name", "type", "modifier", "length", "width", "lengthvertices", "widthvertices",
};
// The settings for the front and back faces alternate in rows 15 to 18: showing for front and
// back, then direction for front and back.
inline constexpr std::string_view kProperties18[] = {
    "name",
    "type",
    "modifier",
    "displayFace",
    "bevelType",
    "bevelDepth",
    "bevelFace",
    "tessellatorState",
    "tessellatorNormalGeneration",
    "extruderState",
    "tunnelDepth",
    "tunnelSteps",
    "extruderNormalGeneration",
    "combinerState",
    "smoothness",
    "frontFaceShowing",
    "backFaceShowing",
    "frontFaceDirection",
    "backFaceDirection",
    "vertexList",
};
// Rows 5 to 8, "emitter" to "blendRange", follow the order of kinds 53 to 56, so the kind's index
// is the row plus 48.
inline constexpr std::string_view kProperties19[] = {
    "name",     "type",    "modifier", "gravity",   "wind",   "emitter",    "colorRange",  "sizeRange", "blendRange",
    "lifetime", "texture", "drag",     "tweenMode", "paused", "facecamera", "useupvector", "upvector",  "blendFunction",
};
// "auto", "bias" and "level" are rows 2 to 4 here and rows 0 to 2 in kProperties42, so the indexes
// of the two kinds are not interchangeable.
inline constexpr std::string_view kProperties20[] = {
    "name", "param,", "auto", "bias", "level",
};
// Belongs to kind 21, the "collision" that a lookup by name finds; kind 25 has the same name and
// other properties.
inline constexpr std::string_view kProperties21[] = {
    "name", "param,", "enabled", "resolve", "immovable", "mode",
};
// The reset switches are not together: those for position are rows 11 and 12, those for rotation
// 21 and 22, and that for scale 23.
inline constexpr std::string_view kProperties22[] = {
    "name",
    "param,",
    "rootLock",
    "autoBlend",
    "blendTime",
    "blendFactor",
    "playing",
    "currentTime",
    "time",
    "loop",
    "currentLoopState",
    "loopPositionReset",
    "positionReset",
    "playRate",
    "scale",
    "playList",
    "bone",
    "transform",
    "worldTransform",
    "ikTarget",
    "ikRate",
    "loopRotationReset",
    "rotationReset",
    "scaleReset",
    "lockTranslation",
};
// "textureLayer" is row 6 here, 8 in the mesh table and 10 in the meshdeform table.
inline constexpr std::string_view kProperties23[] = {
    "name",        "type",         "modifier",  "wrapMode",       "orientation",
    "scaleFactor", "textureLayer", "transform", "applyDirection", "applyUp",
};
// One property of its own, at row 3, after the three common ones.
inline constexpr std::string_view kProperties24[] = {
    "name",
    "type",
    "modifier",
    "creaseAngle",
};
// The table of kind 25, the second "collision", which is reached only by its index.
inline constexpr std::string_view kProperties25[] = {
    "name",
    "type",
    "modifier",
    "ModelResource",
};
// The three common rows and nothing else.
inline constexpr std::string_view kProperties26[] = {
    "name",
    "type",
    "modifier",
};
// "enabled" is row 3 here, 2 for kind 21 and 0 for fog.
inline constexpr std::string_view kProperties27[] = {
    "name", "type", "modifier", "enabled", "depth", "tension", "subdivision", "error",
};
// "mesh" at row 4 pushes the lists one row further than in kProperties13: "vertexList" is 5 here
// and 4 there.
inline constexpr std::string_view kProperties28[] = {
    "name",       "type",         "modifier",
    "face",       "mesh",         "vertexList",
    "normalList", "colorList",    "textureCoordinateList",
    "neighbor",   "textureLayer",
};
// From row 3 to 18 each property is followed by its list form, so "textureMode" at 5 has
// "textureModeList" at 6. The same holds for the pairs starting at 36, 38 and 42, but not for rows
// 40 and 41, which are two separate lists. "name", "type" and "nextShader" open tables 30 to 35
// alike.
inline constexpr std::string_view kProperties30[] = {
    "name",
    "type",
    "nextShader",
    "texture",
    "textureList",
    "textureMode",
    "textureModeList",
    "textureTransform",
    "textureTransformList",
    "wrapTransform",
    "wrapTransformList",
    "textureRepeat",
    "textureRepeatList",
    "blendFunction",
    "blendFunctionList",
    "blendSource",
    "blendSourceList",
    "blendConstant",
    "blendConstantList",
    "opacityMap",
    "reflectionMap",
    "glossMap",
    "diffuseLightMap",
    "specularLightMap",
    "blend",
    "transparent",
    "flat",
    "renderStyle",
    "shininess",
    "emissive",
    "ambient",
    "diffuse",
    "specular",
    "useDiffuseWithTexture",
    "multiTexturing",
    "alphaSort",
    "textureRepeatU",
    "textureRepeatUList",
    "textureRepeatV",
    "textureRepeatVList",
    "lightInclusionList",
    "lightExclusionList",
    "textureCoordGenMode",
    "textureCoordGenModeList",
};
// The strengths are rows 4 and 5 and the percentages 7 and 8, shadow before highlight in both
// pairs.
inline constexpr std::string_view kProperties31[] = {
    "name",
    "type",
    "nextShader",
    "colorSteps",
    "shadowStrength",
    "highlightStrength",
    "style",
    "shadowPercentage",
    "highlightPercentage",
};
// The line settings are rows 7 to 11, with the switch "useLineOffset" just before the offset
// itself.
inline constexpr std::string_view kProperties32[] = {
    "name",    "type",          "nextShader", "antiAlias", "silhouettes", "boundary",
    "creases", "useLineOffset", "lineOffset", "lineSize",  "lineColor",   "lineAlpha",
};
// The newsPrint table plus "rotation" at the end, so rows 0 to 4 mean the same for both kinds.
inline constexpr std::string_view kProperties33[] = {
    "name", "type", "nextShader", "brightness", "density", "rotation",
};
// Keeps "brightness" at 3 and "density" at 4, as in the engraver table.
inline constexpr std::string_view kProperties34[] = {
    "name", "type", "nextShader", "brightness", "density",
};
// Holds only the three rows that every table from 30 to 35 begins with.
inline constexpr std::string_view kProperties35[] = {
    "name",
    "type",
    "nextShader",
};
// Has no "name" row, so "type" is row 0 here and not 1 as in the shader tables.
inline constexpr std::string_view kProperties36[] = {
    "type",
    "ilk",
    "texturelist",
    "oplist",
};
// These rows are the names of renderers, so an index stands for a choice and not for an attribute.
inline constexpr std::string_view kProperties37[] = {
    "Auto", "OpenGL", "DirectX5_2", "DirectX7_0", "Software", "DirectX9",
};
// "textureRenderFormat" at row 4 is also the name of kind 40, whose table lists the formats.
inline constexpr std::string_view kProperties38[] = {
    "renderer",         "rendererDeviceList", "modifiers",        "primitives",           "textureRenderFormat",
    "depthBufferDepth", "colorBufferDepth",   "pixelAspectRatio", "hardwareAntialiasing", "MultiTexturing",
};
// Both ranges stand last, depth at 7 before color at 8.
inline constexpr std::string_view kProperties39[] = {
    "present",      "vendor",           "model",
    "version",      "maxTextureSize",   "supportedTextureRenderFormats",
    "textureUnits", "depthBufferRange", "colorBufferRange",
};
// The same six names in the same order are rows 52 to 57 of kConstantNames. The digits are the
// bits of red, green, blue and alpha: 5650 makes 5 + 6 + 5 + 0 = 16.
inline constexpr std::string_view kProperties40[] = {
    "rgba8888", "rgba8880", "rgba5650", "rgba5551", "rgba5550", "rgba4444",
};
// "animationStarted" and "animationEnded" are rows 2 and 3 here; the constants spell them with a
// capital A and have them at 6 and 7.
inline constexpr std::string_view kProperties41[] = {
    "collideAny", "collideWith",    "animationStarted", "animationEnded", "timeFrame", "timeMS", "mouseDown",
    "mouseUp",    "rightMouseDown", "rightMouseUp",     "mousePick",      "keyDown",   "keyUp",
};
// The same three names as rows 2 to 4 of kProperties20, without the two rows before them.
inline constexpr std::string_view kProperties42[] = {
    "auto",
    "bias",
    "level",
};
// One table for four kinds, the color, depth, accumulation and stencil buffers (43 to 46); a new
// row shows up in all of them.
inline constexpr std::string_view kProperties43[] = {
    "clearAtRender",
    "clearValue",
};
// "near" and "far" are the last two rows, 3 and 4.
inline constexpr std::string_view kProperties47[] = {
    "enabled", "color", "decayMode", "near", "far",
};
// Shared by overlay and backdrop. "scale" is row 2, while its parts "scaleX" and "scaleY" are
// apart from it at 7 and 8.
inline constexpr std::string_view kProperties48[] = {
    "loc", "source", "scale", "rotation", "regpoint", "blend", "count", "scaleX", "scaleY",
};
// "true" is row 0 and "false" row 1, the reverse of a C++ bool, so an index must not be used as
// the truth value.
inline constexpr std::string_view kProperties51[] = {
    "true",
    "false",
};
// Shared by the emitter and the three ranges, kinds 53 to 56. A lookup on colorRange therefore
// also finds "minSpeed" at 3, and finding a name does not show that the kind has a use for it.
inline constexpr std::string_view kProperties53[] = {
    "start", "end",  "mode", "minSpeed",     "maxSpeed", "numParticles", "direction",
    "force", "loop", "path", "pathStrength", "angle",    "region",       "distribution",
};
// The rows are names of modifiers. Their order is not that of the constants with the same names,
// so an index must be translated by name.
inline constexpr std::string_view kProperties57[] = {
    "collision", "bonesPlayer", "keyframePlayer", "toon", "lod", "meshDeform", "sds", "Inker",
};
// Rows 0 to 3 follow kinds 14 to 17, but "particle" at 4 is kind 19, since the extruder at 18 is
// not in this list.
inline constexpr std::string_view kProperties58[] = {
    "sphere", "box", "cylinder", "plane", "particle",
};
// The two models are A at 0 and B at 1, the same order as ResolveA and ResolveB in kMethods59.
inline constexpr std::string_view kProperties59[] = {
    "modelA",
    "modelB",
    "pointOfContact",
    "collisionNormal",
};
// In rows 1 to 6 each supersampling mode is followed by its soft form, so 9x is 3 and its soft
// form 4. The multisample modes from row 7 on have no soft form and no entry among the constants.
inline constexpr std::string_view kProperties60[] = {
    "default",           "superSample4x",  "superSample4xSoft",  "superSample9x",
    "superSample9xSoft", "superSample16x", "superSample16xSoft", "multiSample2x",
    "multiSample4x",     "multiSample6x",  "multiSample8x",      "multiSample16x",
};
// "none" is row 0, so a zero index means no antialiasing.
inline constexpr std::string_view kProperties61[] = {
    "none",
    "fullScene",
};
// "meshtype" at row 3 is the only one beyond the three common rows.
inline constexpr std::string_view kProperties62[] = {
    "name",
    "type",
    "modifier",
    "meshtype",
};
// Rows 0 to 16, "voidP" to "pointAt", are the same for model, light, camera and group.
// "dbgPropList" ends each of the four tables, so its index differs: 21 here, 17 for light and
// group, 29 for a camera.
inline constexpr std::string_view kMethods0[] = {
    "voidP",     "=",           "string",         "put",
    "child",     "addChild",    "addToWorld",     "removeFromWorld",
    "isInWorld", "clone",       "cloneDeep",      "registerScript",
    "rotate",    "translate",   "scale",          "getWorldTransform",
    "pointAt",   "addModifier", "removeModifier", "loadModel",
    "update",    "dbgPropList",
};
// The operators are looked up as methods too, rows 6 to 21. The table lacks the usual opening of
// "voidP", "=", "string" and "put", so "=" is 16 here and not 1. A form with "pre" directly
// follows its plain one: "multiply" 23 and "preMultiply" 24, "rotate" 29 and "prerotate" 30.
inline constexpr std::string_view kMethods1[] = {
    "getAt",
    "setAt",
    "setProp",
    "getProp",
    "duplicate",
    "ilk",
    "*",
    "+",
    "-",
    "/",
    "mod",
    "&",
    "&&",
    "<",
    "<=",
    "<>",
    "=",
    ">",
    ">=",
    "and",
    "or",
    "not",
    "clone",
    "multiply",
    "preMultiply",
    "interpolate",
    "interpolateTo",
    "translate",
    "pretranslate",
    "rotate",
    "prerotate",
    "scale",
    "prescale",
    "square",
    "identity",
    "reset",
    "invert",
    "inverse",
};
// The 17 shared methods of scene nodes and then "dbgPropList"; kMethods7 has the same rows.
inline constexpr std::string_view kMethods5[] = {
    "voidP",     "=",           "string",     "put",
    "child",     "addChild",    "addToWorld", "removeFromWorld",
    "isInWorld", "clone",       "cloneDeep",  "registerScript",
    "rotate",    "translate",   "scale",      "getWorldTransform",
    "pointAt",   "dbgPropList",
};
// The camera's own methods are rows 17 to 28. Long and short names such as "modelUnderLocation"
// and "modelUnderLoc" are neighbours with an index each, so both need a case.
inline constexpr std::string_view kMethods6[] = {
    "voidP",
    "=",
    "string",
    "put",
    "child",
    "addChild",
    "addToWorld",
    "removeFromWorld",
    "isInWorld",
    "clone",
    "cloneDeep",
    "registerScript",
    "rotate",
    "translate",
    "scale",
    "getWorldTransform",
    "pointAt",
    "modelUnderLocation",
    "modelUnderLoc",
    "modelsUnderLocation",
    "modelsUnderLoc",
    "insertOverlay",
    "addOverlay",
    "removeOverlay",
    "insertBackdrop",
    "addBackdrop",
    "removeBackdrop",
    "worldSpaceToSpriteSpace",
    "spriteSpaceToWorldSpace",
    "dbgPropList",
};
// Equal to kMethods5 row for row, but a separate array, so a change for groups does not reach
// lights.
inline constexpr std::string_view kMethods7[] = {
    "voidP",     "=",           "string",     "put",
    "child",     "addChild",    "addToWorld", "removeFromWorld",
    "isInWorld", "clone",       "cloneDeep",  "registerScript",
    "rotate",    "translate",   "scale",      "getWorldTransform",
    "pointAt",   "dbgPropList",
};
// The four common methods first, then the motion's own two at 4 and 5.
inline constexpr std::string_view kMethods8[] = {
    "voidP", "=", "string", "put", "Map", "MapIK", "dbgPropList",
};
// Rows 4 and 5 are the texture's own; in the motion table the same indexes mean "Map" and "MapIK".
inline constexpr std::string_view kMethods9[] = {
    "voidP", "=", "string", "put", "scaleUp", "scaleDown", "dbgPropList",
};
// Mostly groups of four: the object, its count, new and delete. Two groups have a fifth row,
// "newPrimitive" at 7 and "newShader2" at 12, so a group's start cannot be computed by
// multiplying: "texture" begins at 14, not 12.
inline constexpr std::string_view kMethods11[] = {
    "model",
    "modelCount",
    "newModel",
    "deleteModel",
    "modelResource",
    "modelResourceCount",
    "newModelResource",
    "newPrimitive",
    "deleteModelResource",
    "shader",
    "shaderCount",
    "newShader",
    "newShader2",
    "deleteShader",
    "texture",
    "textureCount",
    "newTexture",
    "deleteTexture",
    "motion",
    "motionCount",
    "newMotion",
    "deleteMotion",
    "light",
    "lightCount",
    "newLight",
    "deleteLight",
    "group",
    "groupCount",
    "newGroup",
    "deleteGroup",
    "camera",
    "cameraCount",
    "newCamera",
    "deleteCamera",
    "registerForEvent",
    "unregisterAllEvents",
    "sendEvent",
    "newMesh",
    "newParticle",
    "modelsUnderRay",
    "loadFile",
    "cloneModelFromCastmember",
    "cloneMotionFromCastmember",
    "ResetWorld",
    "dbgPropList",
};
// "setNextModifier" and "getNextModifier" are rows 4 and 5 in each table from 12 to 19, 23 to 28
// and 62.
inline constexpr std::string_view kMethods12[] = {
    "voidP", "=", "string", "put", "setNextModifier", "getNextModifier", "getBoneId", "dbgPropList",
};
// The mesh's own methods are rows 6 to 8, which moves "dbgPropList" to 9.
inline constexpr std::string_view kMethods13[] = {
    "voidP", "=",        "string",          "put",         "setNextModifier", "getNextModifier",
    "build", "allocate", "generateNormals", "dbgPropList",
};
// The plain set for a resource without methods of its own. Tables 15, 16, 17, 19 and 62 repeat it
// as separate arrays, so each can grow alone.
inline constexpr std::string_view kMethods14[] = {
    "voidP", "=", "string", "put", "setNextModifier", "getNextModifier", "dbgPropList",
};
// "dbgPropList" is row 6, as for the sphere.
inline constexpr std::string_view kMethods15[] = {
    "voidP", "=", "string", "put", "setNextModifier", "getNextModifier", "dbgPropList",
};
// The seven rows of the sphere again, with the same indexes.
inline constexpr std::string_view kMethods16[] = {
    "voidP", "=", "string", "put", "setNextModifier", "getNextModifier", "dbgPropList",
};
// No methods beyond the plain set of seven.
inline constexpr std::string_view kMethods17[] = {
    "voidP", "=", "string", "put", "setNextModifier", "getNextModifier", "dbgPropList",
};
// The path methods are rows 6 to 14, listed in the order of their nesting: a composite path
// starts, an element starts and ends, and the path ends. "getBounds" follows at 15.
inline constexpr std::string_view kMethods18[] = {
    "voidP",
    "=",
    "string",
    "put",
    "setNextModifier",
    "getNextModifier",
    "startPath",
    "moveTo",
    "lineTo",
    "curveTo",
    "endPath",
    "startCompositePath",
    "startCompositeElement",
    "endCompositeElement",
    "endCompositePath",
    "getBounds",
    "dbgPropList",
};
// The plain set again, after the longer table of the extruder.
inline constexpr std::string_view kMethods19[] = {
    "voidP", "=", "string", "put", "setNextModifier", "getNextModifier", "dbgPropList",
};
// Has none of the common methods, so its only name is row 0, where most other tables have "voidP".
inline constexpr std::string_view kMethods21[] = {
    "setCollisionCallback",
};
// Playback methods alone; "play" is row 2, where tables with the common opening have "string".
inline constexpr std::string_view kMethods22[] = {
    "resume", "pause", "play", "queue", "removeLast", "playNext",
};
// Tables 23 to 27 stop after the two modifier methods and have no "dbgPropList".
inline constexpr std::string_view kMethods23[] = {
    "voidP", "=", "string", "put", "setNextModifier", "getNextModifier",
};
// Six rows, equal to those of the uvModifier.
inline constexpr std::string_view kMethods24[] = {
    "voidP", "=", "string", "put", "setNextModifier", "getNextModifier",
};
// For kind 25, the second "collision"; it shares no method with the table of kind 21.
inline constexpr std::string_view kMethods25[] = {
    "voidP", "=", "string", "put", "setNextModifier", "getNextModifier",
};
// The same six rows, with nothing of its own.
inline constexpr std::string_view kMethods26[] = {
    "voidP", "=", "string", "put", "setNextModifier", "getNextModifier",
};
// Like the four tables before it, though the kind has properties of its own in kProperties27.
inline constexpr std::string_view kMethods27[] = {
    "voidP", "=", "string", "put", "setNextModifier", "getNextModifier",
};
// "GenerateNormals" is row 6 here, with a capital; the mesh has "generateNormals" at 8.
inline constexpr std::string_view kMethods28[] = {
    "voidP", "=", "string", "put", "setNextModifier", "getNextModifier", "GenerateNormals", "Add",
};
// Tables 30 to 35 hold the same seven rows, with the next shader at 4 and 5 where the resources
// have the next modifier.
inline constexpr std::string_view kMethods30[] = {
    "voidP", "=", "string", "put", "setNextShader", "getNextShader", "dbgPropList",
};
// Equal to the shader's table, so a method index means the same for both.
inline constexpr std::string_view kMethods31[] = {
    "voidP", "=", "string", "put", "setNextShader", "getNextShader", "dbgPropList",
};
// A painter's index also fits here; the two differ only in their properties.
inline constexpr std::string_view kMethods32[] = {
    "voidP", "=", "string", "put", "setNextShader", "getNextShader", "dbgPropList",
};
// "dbgPropList" stays at row 6, as in all of the shader tables.
inline constexpr std::string_view kMethods33[] = {
    "voidP", "=", "string", "put", "setNextShader", "getNextShader", "dbgPropList",
};
// The same rows as the engraver, whose properties differ by "rotation" alone.
inline constexpr std::string_view kMethods34[] = {
    "voidP", "=", "string", "put", "setNextShader", "getNextShader", "dbgPropList",
};
// The last of the six equal shader tables; a method meant for all of them has to be added to each.
inline constexpr std::string_view kMethods35[] = {
    "voidP", "=", "string", "put", "setNextShader", "getNextShader", "dbgPropList",
};
// "dbgPropList" is row 0 here, being alone in the table.
inline constexpr std::string_view kMethods36[] = {
    "dbgPropList",
};
// A single method at row 0; the kind has ten properties beside it.
inline constexpr std::string_view kMethods38[] = {
    "getHardwareInfo",
};
// A at 0 and B at 1, in step with "modelA" and "modelB" in kProperties59.
inline constexpr std::string_view kMethods59[] = {
    "ResolveA",
    "ResolveB",
    "dbgPropList",
};
// Repeats the plain set of the sphere for the last kind.
inline constexpr std::string_view kMethods62[] = {
    "voidP", "=", "string", "put", "setNextModifier", "getNextModifier", "dbgPropList",
};
// The position is the kind's index and nothing checks it, so a row left out moves every later kind
// onto the wrong table; the array would merely end in an empty span. An empty span means that no
// property name is found, as for vector and point. The spans point at the arrays above, which live
// as long as the program.
inline constexpr std::array<std::span<const std::string_view>, 63> kPropertyTables = {{
    kProperties0,   // 0 model
    kProperties1,   // 1 transform
    {},             // 2 vector
    kProperties3,   // 3 rect
    {},             // 4 point
    kProperties5,   // 5 light
    kProperties6,   // 6 camera
    kProperties7,   // 7 group
    kProperties8,   // 8 motion
    kProperties9,   // 9 texture
    kProperties10,  // 10 material
    kProperties11,  // 11 castMember
    kProperties12,  // 12 modelResource
    kProperties13,  // 13 mesh
    kProperties14,  // 14 sphere
    kProperties15,  // 15 box
    kProperties16,  // 16 cylinder
    kProperties17,  // 17 plane
    kProperties18,  // 18 extruder
    kProperties19,  // 19 particle
    kProperties20,  // 20 lodParameters
    kProperties21,  // 21 collision
    kProperties22,  // 22 bonesplayer
    kProperties23,  // 23 uvModifier
    kProperties24,  // 24 inkerLines
    kProperties25,  // 25 collision
    kProperties26,  // 26 animationPalette
    kProperties27,  // 27 sds
    kProperties28,  // 28 meshdeform
    {},             // 29 standard
    kProperties30,  // 30 shader
    kProperties31,  // 31 painter
    kProperties32,  // 32 inker
    kProperties33,  // 33 engraver
    kProperties34,  // 34 newsPrint
    kProperties35,  // 35 normalmap
    kProperties36,  // 36 ppeffect
    kProperties37,  // 37 knownRenderer
    kProperties38,  // 38 renderer
    kProperties39,  // 39 rendererHW
    kProperties40,  // 40 textureRenderFormat
    kProperties41,  // 41 event
    kProperties42,  // 42 lod
    kProperties43,  // 43 colorBuffer
    kProperties43,  // 44 depthBuffer
    kProperties43,  // 45 accumBuffer
    kProperties43,  // 46 stencilBuffer
    kProperties47,  // 47 fog
    kProperties48,  // 48 overlay
    kProperties48,  // 49 backdrop
    {},             // 50 targetFramerate
    kProperties51,  // 51 useTargetFramerate
    {},             // 52 task
    kProperties53,  // 53 emitter
    kProperties53,  // 54 colorRange
    kProperties53,  // 55 sizeRange
    kProperties53,  // 56 blendRange
    kProperties57,  // 57 knownModifier
    kProperties58,  // 58 knownPrimitive
    kProperties59,  // 59 collisionData
    kProperties60,  // 60 antiAliasingMode
    kProperties61,  // 61 hardwareAntiAliasingMode
    kProperties62,  // 62 physicsmesh
}};
// Has the same length and order as kPropertyTables, row for row. Many kinds have properties but no
// methods, among them everything from 39 to 58 that is not empty in both, and those keep an empty
// entry so that "collisionData" stays at 59.
inline constexpr std::array<std::span<const std::string_view>, 63> kMethodTables = {{
    kMethods0,   // 0 model
    kMethods1,   // 1 transform
    {},          // 2 vector
    {},          // 3 rect
    {},          // 4 point
    kMethods5,   // 5 light
    kMethods6,   // 6 camera
    kMethods7,   // 7 group
    kMethods8,   // 8 motion
    kMethods9,   // 9 texture
    {},          // 10 material
    kMethods11,  // 11 castMember
    kMethods12,  // 12 modelResource
    kMethods13,  // 13 mesh
    kMethods14,  // 14 sphere
    kMethods15,  // 15 box
    kMethods16,  // 16 cylinder
    kMethods17,  // 17 plane
    kMethods18,  // 18 extruder
    kMethods19,  // 19 particle
    {},          // 20 lodParameters
    kMethods21,  // 21 collision
    kMethods22,  // 22 bonesplayer
    kMethods23,  // 23 uvModifier
    kMethods24,  // 24 inkerLines
    kMethods25,  // 25 collision
    kMethods26,  // 26 animationPalette
    kMethods27,  // 27 sds
    kMethods28,  // 28 meshdeform
    {},          // 29 standard
    kMethods30,  // 30 shader
    kMethods31,  // 31 painter
    kMethods32,  // 32 inker
    kMethods33,  // 33 engraver
    kMethods34,  // 34 newsPrint
    kMethods35,  // 35 normalmap
    kMethods36,  // 36 ppeffect
    {},          // 37 knownRenderer
    kMethods38,  // 38 renderer
    {},          // 39 rendererHW
    {},          // 40 textureRenderFormat
    {},          // 41 event
    {},          // 42 lod
    {},          // 43 colorBuffer
    {},          // 44 depthBuffer
    {},          // 45 accumBuffer
    {},          // 46 stencilBuffer
    {},          // 47 fog
    {},          // 48 overlay
    {},          // 49 backdrop
    {},          // 50 targetFramerate
    {},          // 51 useTargetFramerate
    {},          // 52 task
    {},          // 53 emitter
    {},          // 54 colorRange
    {},          // 55 sizeRange
    {},          // 56 blendRange
    {},          // 57 knownModifier
    {},          // 58 knownPrimitive
    kMethods59,  // 59 collisionData
    {},          // 60 antiAliasingMode
    {},          // 61 hardwareAntiAliasingMode
    kMethods62,  // 62 physicsmesh
}};

}  // namespace ruvi::vocab
