// Shader materials for passes that replace the destination: no depth test or
// write, no GL blending, no tone mapping.
import { ShaderMaterial, NoBlending, DoubleSide } from 'three';
import { fullscreenVertex } from './shaders/fullscreen.vert.js';

export function passMaterial(fragmentShader, uniforms, extra = {}) {
  return new ShaderMaterial({
    uniforms,
    vertexShader: extra.vertexShader ?? fullscreenVertex,
    fragmentShader,
    depthTest: false,
    depthWrite: false,
    blending: NoBlending,
    toneMapped: false,
    side: DoubleSide,
    ...extra,
  });
}
