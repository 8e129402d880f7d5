import os
from typing import Any, Dict, Iterator, List, Mapping, Optional, Sequence, Tuple, TypedDict, Union

import numpy as np
import numpy.typing as npt

from . import MapName, Texture

Size = Union[int, Tuple[int, int]]
Maps = Union[MapName, Sequence[MapName]]
DTypeLike = Union[str, type, np.dtype]
PathLike = Union[str, os.PathLike]

class Job(TypedDict, total=False):
    texture: Texture
    seed: int
    size: Size
    maps: Maps
    label: Any
    name: str

JobLike = Union[Job, Tuple[Texture, Size, Maps, int]]

class Result:
    index: int
    name: str
    label: Any
    seed: int
    size: Tuple[int, int]
    maps: Tuple[str, ...]
    arrays: Optional[Dict[str, npt.NDArray]]
    files: List[str]
    @property
    def array(self) -> Optional[npt.NDArray]: ...
    def entry(self) -> Dict[str, Any]: ...

def machine_cores() -> int: ...
def images(jobs: Sequence[JobLike], out_dir: Optional[PathLike] = ..., *, size: Optional[Size] = ...,
           maps: Maps = ..., seed: int = ..., dtype: DTypeLike = ..., arrays: bool = ...,
           picture_format: str = ..., alpha: bool = ..., client: Any = ...,
           threads: Optional[int] = ..., images_per_task: Optional[int] = ...,
           in_flight: Optional[int] = ...) -> Iterator[Result]: ...
def render_many(jobs: Sequence[JobLike], out_dir: PathLike, client: Any = ...,
                picture_format: str = ..., *, size: Optional[Size] = ..., maps: Maps = ...,
                seed: int = ..., alpha: bool = ..., threads: Optional[int] = ...,
                images_per_task: Optional[int] = ...,
                in_flight: Optional[int] = ...) -> List[Dict[str, Any]]: ...
def render_variations(texture: Texture, count: int, out_dir: PathLike, seed: int = ...,
                      size: Size = ..., maps: Maps = ...,
                      settings: Optional[Mapping[str, Tuple[float, float]]] = ...,
                      client: Any = ..., picture_format: str = ...,
                      input: Optional[str] = ..., *, alpha: bool = ..., threads: Optional[int] = ...,
                      images_per_task: Optional[int] = ...,
                      in_flight: Optional[int] = ...) -> List[Dict[str, Any]]: ...
