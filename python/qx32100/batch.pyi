import os
from typing import Any, Dict, List, Mapping, Optional, Sequence, Tuple, Union

from . import MapName, Texture

def render_variations(texture: Texture, count: int, out_dir: Union[str, os.PathLike], seed: int = ...,
                      size: Tuple[int, int] = ..., maps: Sequence[MapName] = ...,
                      settings: Optional[Mapping[str, Tuple[float, float]]] = ...,
                      client: Any = ..., picture_format: str = ...,
                      input: Optional[str] = ...) -> List[Dict[str, Any]]: ...
def render_many(jobs: Sequence[Tuple[Texture, Tuple[int, int], Sequence[MapName], int]],
                out_dir: Union[str, os.PathLike], client: Any = ...,
                picture_format: str = ...) -> List[Dict[str, Any]]: ...
