// Compiled with one library's flags and LAYER_PROBE_HEADER set to a header of another library:
// it compiles only where that library may see the header.
#include LAYER_PROBE_HEADER
