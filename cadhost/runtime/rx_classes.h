// The runtime's class registry: the built-in host classes and those registered by tests.
#pragma once

#include "host/od_rx_object.h"

#include <string_view>

namespace cadrt {

// Creates (once) the built-in class name with parent; used by the desc() definitions.
OdRxClass* defineBuiltinClass(std::u16string_view name, OdRxClass* parent);

// Classes of the entities the module does not convert (no C++ interface of their own).
struct EntityClasses {
  OdRxClass* curve;
  OdRxClass* line;
  OdRxClass* circle;
  OdRxClass* arc;
  OdRxClass* ellipse;
  OdRxClass* polyline2d;
  OdRxClass* polyline3d;
  OdRxClass* lwPolyline;
  OdRxClass* trace;
  OdRxClass* blockReference;
  OdRxClass* mInsertBlock;
  OdRxClass* text;
  OdRxClass* mText;
  OdRxClass* point;
  OdRxClass* subDMesh;
  OdRxClass* symbolTableRecord;
  OdRxClass* layerTableRecord;
};
const EntityClasses& entityClasses();

}  // namespace cadrt
