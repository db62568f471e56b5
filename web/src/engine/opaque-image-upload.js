// A decoded opaque image straight into a render target of its own size:
// one upload, no temporary texture and no pass. The web view hands WebGL
// the frame it already decoded only when the upload asks for premultiplied
// pixels with its default colour handling; with either switched off it
// decodes the file once more on the page's thread, which costs a 4096²
// photo a few hundred milliseconds. An opaque image is the same
// premultiplied or not, and one without a colour profile is the same
// whatever the colour handling, so its pixels are those of the slower path.

/**
 * Puts the image (an <img> whose decode has finished) into the target, its
 * top row at the target's top edge (target row 0 is the bottom row). The
 * target must already exist on the GPU and have the image's size.
 */
export function uploadOpaqueImageIntoTarget(renderer, target, image) {
  const gl = renderer.getContext();
  // three.js has no call that uploads a DOM image with these settings; the
  // target's WebGL texture is where its renderer keeps it.
  const texture = renderer.properties.get(target.texture).__webglTexture;
  if (!texture) throw new Error('The render target is not on the GPU yet.');
  const saved = [gl.UNPACK_FLIP_Y_WEBGL, gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, gl.UNPACK_COLORSPACE_CONVERSION_WEBGL]
    .map((name) => [name, gl.getParameter(name)]);
  renderer.state.bindTexture(gl.TEXTURE_2D, texture);
  try {
    gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, true);
    gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, true);
    gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.BROWSER_DEFAULT_WEBGL);
    gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, gl.RGBA, gl.UNSIGNED_BYTE, image);
  } finally {
    for (const [name, value] of saved) gl.pixelStorei(name, value);
    renderer.state.unbindTexture();
  }
}
