// The openNURBS mesh subset in one include.
#pragma once

#include "nurbs/on_array.h"
#include "nurbs/on_geometry.h"
#include "nurbs/on_mesh.h"
#include "nurbs/on_mesh_face.h"
#include "nurbs/on_mesh_topology.h"
#include "nurbs/on_point.h"
#include "nurbs/on_textlog.h"
#include "nurbs/on_xform.h"
