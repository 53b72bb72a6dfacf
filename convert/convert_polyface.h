// ConvertPolyFaceMesh: a polyface mesh into one mesh that keeps the polyface's shared vertices.
#pragma once

#include "host/od_db_entities.h"
#include "nurbs/on_mesh.h"

// Takes over the polyface's reference and releases it before returning, on every path. The first
// numVertices() entries are read as vertices, every later one as a face record (1-based, signed
// references; a fourth reference of 0 makes a triangle); the result is cleaned with FinishMesh.
// Result 1: `mesh` replaced in full. Result 0, `mesh` untouched: LastErrorText is the host error's
// description, "Invalid mesh", or names the entry that opened as no object. Other exceptions pass.
int ConvertPolyFaceMesh(OdDbPolyFaceMeshPtr polyface, ON_Mesh& mesh);
