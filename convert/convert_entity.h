// ConvertEntity: the dispatch of one entity to its converter by its run-time class name.
#pragma once

#include "host/od_db_object.h"
#include "nurbs/on_mesh.h"

// Takes over the entity's reference and releases it before returning, on every path. Only the
// exact classes "AcDbFace", "AcDbSolid", "AcDbPolyFaceMesh" and "AcDbPolygonMesh" are converted
// (a derived class with a name of its own is not). Result: the converter's result, or 0 with
// LastErrorText set when no converter applies or a host error was caught. Other exceptions pass.
int ConvertEntity(OdDbEntityPtr entity, ON_Mesh& mesh);
