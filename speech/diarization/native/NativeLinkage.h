#pragma once
/* Agglomerative clustering of n vectors by centroid linkage over Euclidean
 * distance, written as an (n - 1) x 4 linkage matrix in merge order: smaller
 * node, larger node, distance between the merged centroids, new cluster size.
 * Inputs are nodes 0 ... n - 1; merge s creates node n + s.
 *
 *   double out[4 * (3 - 1)];
 *   int32_t status = native_linkage_cluster(rows, 3, 256, out, 8);
 *
 * Status: 0 success (nothing written for n < 2), 1 missing pointer or d = 0,
 * 2 n or d not below 2^31, 3 output too small, 4 out of memory (or sizes that
 * overflow), 5 NaN distance or another standard failure, 255 anything else.
 * A plain C interface: no exception ever leaves it. Thread-safe: no shared
 * state; calls may run in parallel on different buffers. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t native_linkage_cluster(const double* data, uint64_t n, uint64_t d, double* out, uint64_t outCount);

#ifdef __cplusplus
}
#endif
